// The Play view and the runs: the two-step onboarding card while the required paths are not set; then
// the live panel of a play run, the shader drawer of a shaders run, the quick settings with the XeSS and
// frame-generation offers, and the facts bar. Also how the page starts and stops runs, what it reads
// out of their output, and the notice a failed run leaves.

import { invoke } from '../bridge.js';
import { byId } from '../dom.js';
import { baseName, choiceLabel, deepCopy, escapeHtml, formatBytes, formatElapsed } from '../format.js';
import { crashNotice } from '../crash-notice.js';
import { isIntelGpu, isNvidiaOrUnknownGpu, shortGpuName } from '../gpu.js';
import { icon } from '../icons.js';
import { clearNotice, showError, showNotice } from '../notice.js';
import { actions, clickRoutes, features, views } from '../registry.js';
import { packageMissing } from '../runtime-readiness.js';
import { flushSettings, saveChainsSettled, settingValue, upscalerModeChoices } from '../save.js';
import {
  applyBestPreset, currentRuntimeReadiness, frameGenerationChoices, launchValue, optionAvailability, segmentedMarkup,
  selectMarkup,
} from '../settings-controls.js';
import { SEGMENTED_SETTINGS } from '../settings-options.js';
import { configuredPath, gpuName, hardwareReported, runIsActive, state } from '../state.js';
import { refreshLiveChip, refreshStatus } from '../status.js';
import {
  emptyRuntimeTelemetry, emptyShaderCounters, parseTelemetryLine, runtimeLine, shaderDrawerModel,
} from '../telemetry.js';
import { renderView } from '../views.js';
import { appendLogLines } from './console.js';

state.runtimeTelemetry = emptyRuntimeTelemetry();
state.shaderCounters = emptyShaderCounters();

const RESOLUTION_FALLBACK = ['1280x720', '1600x900', '1920x1080', '2560x1440', '3840x2160'];
const UPSCALER_MODE_FALLBACK = ['native', 'ultra quality', 'quality', 'balanced', 'performance', 'ultra performance'];
const CONSOLE_PROFILES = [{ value: 'series-s', label: 'Series S' }, { value: 'series-x', label: 'Series X' }];

// ---- Runs --------------------------------------------------------------------------------------------

features.resetTelemetry = (kind) => {
  state.runtimeTelemetry = emptyRuntimeTelemetry();
  state.sessionTelemetry = { startedAt: Date.now(), fps: null, frameMs: null };
  if (kind === 'shaders') state.shaderCounters = emptyShaderCounters();
};

export async function startRun(kind) {
  if (state.runStarting || runIsActive() || state.installRunning) return;
  if (kind === 'play' && !state.ready) return;
  state.runStarting = true;
  features.resetTelemetry(kind);
  refreshStatus();
  clearNotice();
  flushSettings();
  await saveChainsSettled();
  try {
    await invoke('start_process', { config: deepCopy(state.workingConfig), kind, changes: {} });
  } catch (error) {
    state.sessionTelemetry.startedAt = null;
    showError(error);
  } finally {
    state.runStarting = false;
    refreshStatus();
  }
}

export async function stopRun() {
  if (state.runStopping || !runIsActive()) return;
  state.runStopping = true;
  refreshStatus();
  try {
    await invoke('stop_process', {});
  } catch (error) {
    state.runStopping = false;
    showError(error);
    refreshStatus();
  }
}

actions['topbar-launch'] = () => (runIsActive() ? stopRun() : startRun('play'));
actions['stop-process'] = () => stopRun();
clickRoutes['data-process'] = (button) => startRun(button.getAttribute('data-process'));

features.crashNotice = (message) => crashNotice(message, {
  pcChecks: state.pcChecks,
  settingValue,
  consoleProfile: launchValue('console'),
});

features.onProcessLog = (lines) => {
  const kind = runIsActive() ? state.runStatus.kind : null;
  if (kind === 'play' || kind === 'shaders') {
    const records = { session: state.sessionTelemetry, runtime: state.runtimeTelemetry, shaders: state.shaderCounters };
    let live = false;
    let shaders = false;
    for (const line of lines) {
      const changed = parseTelemetryLine(line && line.text, kind, records);
      live = live || changed.live;
      shaders = shaders || changed.shaders;
    }
    if (live) {
      refreshLivePanel();
      refreshLiveChip();
    }
    if (shaders) refreshShaderDrawer();
  }
  appendLogLines(lines);
};

// ---- Live panel and shader drawer --------------------------------------------------------------------

function elapsedText() {
  const started = state.sessionTelemetry.startedAt;
  return started == null ? '00:00' : formatElapsed(Date.now() - started);
}

function setMarkup(id, markup) {
  const el = byId(id);
  if (el && el.innerHTML !== markup) el.innerHTML = markup;
}

function setTextOf(id, text) {
  const el = byId(id);
  if (el && el.textContent !== text) el.textContent = text;
}

function tileValue(value, unit) {
  if (typeof value !== 'number' || !Number.isFinite(value)) return '—';
  return `${escapeHtml(value.toFixed(1))}<small>${escapeHtml(unit)}</small>`;
}

function livePanelMarkup() {
  const tile = (label, id, cls = '') => `<div class="telemetry-tile${cls}"><span class="telemetry-label">${label}</span>`
    + `<span class="telemetry-value" id="${id}">—</span></div>`;
  return '<section id="hero-telemetry" class="hero-telemetry" role="region" aria-label="Live game stats" hidden>'
    + '<div class="telemetry-tiles">'
    + tile('Frame rate', 'telemetry-fps', ' is-accent')
    + tile('Frame time', 'telemetry-frame-ms')
    + tile('Session', 'telemetry-session')
    + '</div><p class="telemetry-runtime" id="telemetry-runtime"></p></section>';
}

export function refreshLivePanel() {
  const panel = byId('hero-telemetry');
  if (!panel) return;
  const shown = runIsActive() && state.runStatus.kind === 'play';
  panel.hidden = !shown;
  if (!shown) return;
  setMarkup('telemetry-fps', tileValue(state.sessionTelemetry.fps, 'fps'));
  setMarkup('telemetry-frame-ms', tileValue(state.sessionTelemetry.frameMs, 'ms'));
  setTextOf('telemetry-session', elapsedText());
  setTextOf('telemetry-runtime', runtimeLine(state.runtimeTelemetry));
}

function shaderDrawerMarkup() {
  const counter = (label, id) => `<div class="shader-counter"><dt>${label}</dt><dd id="${id}">—</dd></div>`;
  return '<section id="shader-drawer" class="shader-drawer" role="region" aria-label="Shader preparation" hidden>'
    + '<div class="shader-head"><span class="status-dot live" aria-hidden="true"></span>'
    + '<strong class="shader-title">Preparing Shaders</strong>'
    + '<span id="shader-msg" class="shader-msg"></span><span id="shader-pct" class="shader-pct">…</span>'
    + '<button type="button" id="shader-cancel" class="btn sm" data-action="stop-process">Cancel</button></div>'
    + '<div id="shader-track" class="shader-track indeterminate" role="progressbar" aria-label="Shader preparation progress"'
    + ' aria-valuemin="0" aria-valuemax="100"><div class="shader-fill" style="width: 34%"></div></div>'
    + '<dl class="shader-counters">'
    + counter('Translated', 'shader-translated') + counter('Cached', 'shader-cached')
    + counter('Pipelines', 'shader-pipelines') + counter('Elapsed', 'shader-elapsed')
    + '</dl></section>';
}

export function refreshShaderDrawer() {
  const drawer = byId('shader-drawer');
  if (!drawer) return;
  const shown = runIsActive() && state.runStatus.kind === 'shaders';
  drawer.hidden = !shown;
  if (!shown) return;
  const model = shaderDrawerModel(state.runStatus, state.shaderCounters);
  setTextOf('shader-msg', model.message);
  setTextOf('shader-pct', model.percentText);
  const cancel = byId('shader-cancel');
  if (cancel) cancel.disabled = state.runStopping;
  const track = byId('shader-track');
  if (track) {
    track.classList.toggle('indeterminate', !model.known);
    if (model.known) track.setAttribute('aria-valuenow', String(model.fill));
    else track.removeAttribute('aria-valuenow');
    const fill = track.firstElementChild;
    if (fill) fill.style.width = `${model.fill}%`;
  }
  setTextOf('shader-translated', model.translated);
  setTextOf('shader-cached', model.cached);
  setTextOf('shader-pipelines', model.pipelines);
  setTextOf('shader-elapsed', elapsedText());
}

features.refreshLivePanel = refreshLivePanel;
features.refreshShaderDrawer = refreshShaderDrawer;

// ---- Onboarding --------------------------------------------------------------------------------------

function stepMarkup({ number, title, key, hint, doneLabel, todoLabel, current, primary }) {
  const path = state.pathStatus[key] || { state: 'missing', detail: '' };
  const done = path.state === 'ok';
  const cls = done ? ' done' : (current ? ' now' : '');
  const mark = done ? icon('check') : escapeHtml(number);
  let detail;
  if (done) detail = `<small class="step-detail">${escapeHtml(configuredPath(key))}</small>`;
  else if (path.state === 'error') detail = `<small class="step-detail is-bad">${escapeHtml(path.detail)}</small>`;
  else detail = `<small class="step-detail">${escapeHtml(hint)}</small>`;
  const buttonCls = !done && primary ? 'btn sm primary' : 'btn sm';
  return `<li class="onboarding-step${cls}"><span class="step-mark" aria-hidden="true">${mark}</span>`
    + `<div class="step-body"><strong class="step-title">${escapeHtml(title)}</strong>${detail}</div>`
    + `<button type="button" class="${buttonCls}" data-pick="${key}">${escapeHtml(done ? doneLabel : todoLabel)}</button></li>`;
}

function onboardingMarkup() {
  const gameDone = state.pathStatus.gameDir && state.pathStatus.gameDir.state === 'ok';
  const steps = stepMarkup({
    number: '1', title: 'Choose your game folder', key: 'gameDir', hint: 'Folder containing game_scarlett_master.exe',
    doneLabel: 'Change', todoLabel: 'Choose Folder', current: true, primary: true,
  }) + stepMarkup({
    number: '2', title: 'Locate sorvane.exe', key: 'kelnExe', hint: 'Found automatically when placed beside the launcher',
    doneLabel: 'Change', todoLabel: 'Browse', current: gameDone, primary: gameDone,
  });
  let warning = '';
  const data = state.pathStatus.dataDir;
  const cache = state.pathStatus.cacheDir;
  if (data && data.state !== 'ok') warning = `Data directory: ${data.detail}`;
  else if (cache && cache.state !== 'ok') warning = `Cache directory: ${cache.detail}`;
  const warningLine = warning
    ? `<p class="onboarding-warn">${icon('info')}<span>${escapeHtml(warning)}</span>`
      + '<button type="button" class="link-btn" data-jump-settings="game">Fix in Game &amp; Paths</button></p>'
    : '';
  return '<section class="onboarding-card" role="region" aria-label="First-time setup">'
    + `<ol class="onboarding-steps">${steps}</ol>${warningLine}</section>`;
}

// ---- Quick settings and offers -----------------------------------------------------------------------

function quickRow(label, hint, controls, id = '') {
  return `<div class="quick-row"${id ? ` id="${id}"` : ''}><div class="quick-info">`
    + `<span class="quick-label">${escapeHtml(label)}</span><p class="quick-hint">${escapeHtml(hint)}</p></div>`
    + `<div class="quick-controls">${controls}</div></div>`;
}

function definitionChoices(key, fallback) {
  const def = state.definitionsByKey.get(key);
  return def && Array.isArray(def.choices) ? def.choices : fallback;
}

function frameGenerationOn() {
  const value = settingValue('frame_generation');
  return value !== 'default' && value !== 'off';
}

function frameGenerationHint() {
  const generator = settingValue('frame_generator');
  if (frameGenerationOn() && generator === 'xess' && !isIntelGpu(gpuName())) {
    return 'Intel XeSS runs at 2× on NVIDIA/AMD (3×/4× require Intel Arc).';
  }
  if (frameGenerationOn() && generator === 'fsr') return 'AMD FSR inserts 1 generated frame (2×) on any GPU.';
  return 'Inserts generated frames between rendered ones.';
}

function quickRowsMarkup() {
  const resolution = launchValue('resolution');
  const resolutionSelect = selectMarkup({
    attr: 'data-option', key: 'resolution', id: 'quick-resolution',
    entries: [{ value: 'default', label: 'Auto (Desktop)' },
      ...definitionChoices('resolution', RESOLUTION_FALLBACK).map((c) => ({ value: c, label: choiceLabel(c) }))],
    selected: resolution === null ? 'default' : String(resolution), disabled: false, label: 'Resolution',
  });
  const modeSelect = selectMarkup({
    attr: 'data-setting', key: 'upscaler_mode', id: 'quick-upscaler-mode',
    entries: [{ value: 'default', label: 'Auto' },
      ...upscalerModeChoices(definitionChoices('upscaler_mode', UPSCALER_MODE_FALLBACK)).map((c) => ({ value: c, label: choiceLabel(c) }))],
    selected: settingValue('upscaler_mode'), disabled: optionAvailability('upscaler_mode').disabled, label: 'Upscaler Mode',
  });
  return quickRow('Console profile', 'Which Xbox the game runs as. Series S asks less of the GPU.',
    segmentedMarkup({ kind: 'option', key: 'console', buttons: CONSOLE_PROFILES, value: launchValue('console'), label: 'Console profile' }))
    + quickRow('Resolution', 'Size of the game window.', resolutionSelect)
    + quickRow('Upscaler', 'Draws at a lower resolution and upscales the picture.',
      segmentedMarkup({ kind: 'setting', key: 'upscaler', buttons: SEGMENTED_SETTINGS.upscaler, value: settingValue('upscaler'), label: 'Upscaler' })
      + modeSelect)
    + quickRow('Frame generation', frameGenerationHint(),
      segmentedMarkup({ kind: 'setting', key: 'frame_generation', buttons: frameGenerationChoices(), value: settingValue('frame_generation'), label: 'Frame generation' })
      + segmentedMarkup({
        kind: 'setting', key: 'frame_generator', buttons: SEGMENTED_SETTINGS.frame_generator, value: settingValue('frame_generator'),
        disabled: optionAvailability('frame_generator').disabled, label: 'Frame generator',
      }))
    + quickRow('FPS cap', 'Highest frame rate the game runs at.',
      segmentedMarkup({ kind: 'setting', key: 'frame_rate', buttons: SEGMENTED_SETTINGS.frame_rate, value: settingValue('frame_rate'), label: 'FPS cap' }))
    + quickRow('Sorvane Engine Optimizations', 'Hybrid P/E-core scheduling · Zero-freeze RR · RAM PSO cache · Fat LTO AVX2',
      '<span class="sor-engine-badge"><span class="status-dot ok" aria-hidden="true"></span>Active</span>'
      + '<button type="button" class="btn sm" data-jump-settings="advanced">Configure</button>');
}

function installBlocked() {
  return configuredPath('kelnExe') === '' || state.installRunning || state.runStarting || runIsActive()
    || state.updateInstalling;
}

function xessOfferMarkup() {
  if (!state.runtimeStatusesKnown) return '';
  const wanted = settingValue('upscaler') === 'xess' || (frameGenerationOn() && settingValue('frame_generator') === 'xess');
  if (!wanted || !packageMissing(state.runtimeStatuses, 'xess')) return '';
  const noRuntime = configuredPath('kelnExe') === '';
  return '<div class="play-offer is-warn" id="xess-offer">'
    + '<div class="offer-text"><strong>Intel XeSS 3.0.2 Runtime Required</strong>'
    + '<span>Download verified Intel XeSS SR + Frame Gen + XeLL DLLs in one click.</span></div>'
    + `<button type="button" class="btn sm primary" data-runtime="xess" data-unavailable="${noRuntime}"`
    + `${installBlocked() ? ' disabled' : ''}>Install XeSS</button></div>`;
}

function dlssFrameGenerationActive() {
  const generator = settingValue('frame_generator');
  return frameGenerationOn() && generator !== 'fsr' && generator !== 'xess';
}

function frameGenOfferMarkup() {
  const readiness = currentRuntimeReadiness();
  if (!isNvidiaOrUnknownGpu(gpuName()) || !readiness.checked) return '';
  if (readiness.streamline && readiness.mfg) {
    const on = launchValue('useMfgUnlocker') === true;
    const active = dlssFrameGenerationActive();
    let text = 'Installed but turned off';
    if (on) text = active ? 'Active · DLSS Frame Gen unlocked for RTX 20/30/40' : 'Ready · unlocks DLSS Frame Gen (2×–4×) on RTX 20/30/40';
    const enable = active ? '' : '<button type="button" class="btn sm" data-action="apply-best-preset">Enable DLSS FG 2×</button>';
    return '<div class="play-offer" id="mfg-offer">'
      + `<div class="offer-text"><strong><span class="status-dot ${on ? 'ok' : 'hollow'}" aria-hidden="true"></span>MFG-Unlocker v1.7.3</strong>`
      + `<span>${escapeHtml(text)}</span></div>`
      + `<div class="offer-actions">${enable}`
      + '<label class="switch" title="Toggle built-in MFG-Unlocker"><input type="checkbox" role="switch" id="quick-mfg-unlocker"'
      + ` data-option="useMfgUnlocker" aria-label="Toggle built-in MFG-Unlocker"${on ? ' checked' : ''}>`
      + '<span class="switch-track" aria-hidden="true"></span></label></div></div>';
  }
  const blocked = state.installRunning || state.runStarting || runIsActive() || state.updateInstalling
    || configuredPath('kelnExe') === '';
  return '<div class="play-offer is-accent" id="mfg-offer">'
    + '<div class="offer-text"><strong>Unlock Native DLSS Frame Generation</strong>'
    + '<span>Install Streamline + built-in MFG-Unlocker (RTX 20/30/40) — much cleaner than FSR FG.</span></div>'
    + `<button type="button" class="btn sm primary" data-action="install-dlss-fg"${blocked ? ' disabled' : ''}>Install &amp; Unlock</button></div>`;
}

function quickBodyMarkup() {
  return `<div class="quick-rows">${quickRowsMarkup()}</div>${xessOfferMarkup()}${frameGenOfferMarkup()}`;
}

function quickSettingsMarkup() {
  return '<section class="quick-card" role="region" aria-label="Quick graphics settings">'
    + '<div class="quick-head"><h2 class="quick-title">Quick settings</h2>'
    + `<button type="button" class="link-btn" data-jump-settings="graphics">All settings${icon('arrowRight')}</button></div>`
    + `<div id="quick-graphics-body" class="quick-body">${quickBodyMarkup()}</div></section>`;
}

// Redraws the quick settings body, keeping the keyboard focus on the control that had it.
export function renderQuickSettings() {
  const body = byId('quick-graphics-body');
  if (body) {
    const focused = document.activeElement;
    const segKey = focused && body.contains(focused) ? focused.getAttribute('data-seg-key') : null;
    const segValue = segKey !== null ? focused.getAttribute('data-seg-value') : null;
    const focusedId = focused && body.contains(focused) ? focused.id : '';
    body.innerHTML = quickBodyMarkup();
    let target = null;
    if (segKey !== null) {
      target = [...body.querySelectorAll('[data-seg-key]')].find(
        (el) => el.getAttribute('data-seg-key') === segKey && el.getAttribute('data-seg-value') === segValue);
    }
    if (!target && focusedId) target = byId(focusedId);
    if (target) target.focus({ preventScroll: true });
  }
  refreshStatus();
}

features.renderQuickSettings = renderQuickSettings;

// ---- Facts bar ---------------------------------------------------------------------------------------

function factsMarkup() {
  const info = state.hardwareInfo;
  const vram = info && typeof info.vramBytes === 'number' && info.vramBytes > 0 ? ` · ${formatBytes(info.vramBytes)}` : '';
  const gpu = `<div class="fact" title="${escapeHtml(gpuName())}"><span class="status-dot ok" aria-hidden="true"></span>`
    + `<span class="fact-text">${escapeHtml(shortGpuName(gpuName(), hardwareReported()) + vram)}</span></div>`;
  const gameDir = configuredPath('gameDir');
  const folder = `<button type="button" class="fact fact-btn" data-jump-settings="game" title="${escapeHtml(gameDir)}">`
    + `${icon('folder')}<span class="fact-text">${escapeHtml(gameDir ? baseName(gameDir) : 'Not set')}</span></button>`;
  let dot;
  let text;
  if (!state.runtimeStatusesKnown) {
    dot = 'hollow';
    text = 'Checking runtimes…';
  } else {
    const list = state.runtimeStatuses;
    const total = list.length === 0 ? 9 : list.length;
    const verified = list.filter((s) => s && s.status === 'Verified').length;
    if (verified === total) {
      dot = 'ok';
      text = `${verified}/${total} runtimes verified`;
    } else {
      const missing = total - verified;
      dot = 'warn';
      text = `${missing} runtime${missing === 1 ? '' : 's'} missing`;
    }
  }
  const runtimes = `<button type="button" class="fact fact-btn" data-tab="Runtimes">`
    + `<span class="status-dot ${dot}" aria-hidden="true"></span><span class="fact-text">${escapeHtml(text)}</span></button>`;
  return gpu + folder + runtimes;
}

export function renderFactsBar() {
  setMarkup('play-facts', factsMarkup());
}

features.renderFactsBar = renderFactsBar;

// ---- The view ----------------------------------------------------------------------------------------

views.Play = {
  render() {
    const facts = `<div id="play-facts" class="play-facts">${factsMarkup()}</div>`;
    if (!state.ready) return `<div class="play-view">${onboardingMarkup()}${facts}</div>`;
    return `<div class="play-view">${livePanelMarkup()}${shaderDrawerMarkup()}${quickSettingsMarkup()}${facts}</div>`;
  },
};

// ---- Frame-generation packages -----------------------------------------------------------------------

export async function installFrameGenPackages(ids) {
  if (state.installRunning || state.runStarting || runIsActive()) return;
  const kelnExe = configuredPath('kelnExe');
  if (kelnExe === '' || !Array.isArray(ids) || ids.length === 0) return;
  state.installRunning = true;
  features.dropRuntimeStatusReply();
  clearNotice();
  refreshStatus();
  try {
    for (const id of ids) {
      state.latestRuntimeProgress = { id, message: `Installing ${id}…`, bytes: 0, total: null };
      refreshStatus();
      if (state.currentView === 'Runtimes') features.refreshRuntimeProgressRows();
      const reply = await invoke('install_runtimes', { kelnExe, id });
      state.runtimeStatuses = Array.isArray(reply) ? reply : [];
    }
    state.runtimeStatusesKnown = true;
    showNotice('Installed and verified DLSS Frame Gen + MFG-Unlocker runtimes.');
  } catch (error) {
    showError(error);
    try {
      await features.refreshRuntimeStatus({ showErrors: false });
    } catch {
      // shown nowhere: the install's own failure is the notice
    }
  } finally {
    state.installRunning = false;
    state.latestRuntimeProgress = null;
    if (state.currentView === 'Runtimes') {
      renderView();
    } else if (state.currentView === 'Play') {
      renderFactsBar();
      if (state.ready) renderQuickSettings();
      else refreshStatus();
    } else if (state.currentView === 'Settings') {
      features.renderSettingsTab();
      refreshStatus();
    } else {
      refreshStatus();
    }
  }
}

actions['install-dlss-fg'] = async () => {
  const readiness = currentRuntimeReadiness();
  const ids = readiness.checked && readiness.missing.length > 0 ? readiness.missing : ['streamline', 'mfg'];
  try {
    await installFrameGenPackages(ids);
  } finally {
    if (isNvidiaOrUnknownGpu(gpuName())) applyBestPreset();
  }
};
