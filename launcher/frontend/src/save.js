// Reading, recording and saving the game's options (settings.ini) and the launcher
// configuration. Every change is saved the moment it is made; two serial chains keep
// the saves of each store in order, and a failed save never breaks its chain.

import { invoke } from './bridge.js';
import { byId } from './dom.js';
import { choiceLabel, deepCopy, escapeHtml, isPlainObject } from './format.js';
import { isIntelGpu } from './gpu.js';
import { showError, showNotice } from './notice.js';
import { features, noop } from './registry.js';
import { configuredPath, gpuName, state } from './state.js';

export const save = {
  loadedSettings: {},
  pendingSettings: {},
  saveCount: 0,
  flashText: '',
  flashTimer: null,
  sliderTimer: null,
  loadSeq: 0,
  settingsChain: Promise.resolve(),
  configChain: Promise.resolve(),
};

const SAVED_FLASH_MS = 2400;
const NO_DATA_DIR_TEXT = 'Configure Data Directory in Settings → Game & Paths to save settings.ini.';

function dataDir() {
  return configuredPath('dataDir');
}

export function settingValue(key) {
  if (Object.prototype.hasOwnProperty.call(save.pendingSettings, key)) return save.pendingSettings[key];
  if (Object.prototype.hasOwnProperty.call(save.loadedSettings, key)) return save.loadedSettings[key];
  return 'default';
}

function storeSetting(key, value) {
  if (value === 'default') delete save.loadedSettings[key];
  else save.loadedSettings[key] = value;
  save.pendingSettings[key] = value;
}

export function settingLabel(key) {
  const def = state.definitionsByKey.get(key);
  return (def && def.label) || key;
}

export function setSettingValue(key, value, label, delay = 0) {
  storeSetting(key, value);
  const generatorLimitsTo2x = key === 'frame_generator'
    && (value === 'fsr' || (value === 'xess' && !isIntelGpu(gpuName())));
  if (generatorLimitsTo2x) {
    const generation = settingValue('frame_generation');
    if (generation === '3x' || generation === '4x') storeSetting('frame_generation', '2x');
  }
  const valueText = value === 'default' ? 'Auto' : choiceLabel(value);
  const text = `${label || settingLabel(key)}: ${valueText}`;
  if (delay > 0) {
    clearTimeout(save.sliderTimer);
    save.sliderTimer = setTimeout(() => {
      save.sliderTimer = null;
      flushSettings(text);
    }, delay);
    return undefined;
  }
  return flushSettings(text);
}

function saveStarted() {
  save.saveCount += 1;
  refreshSyncPill();
}

function saveEnded() {
  save.saveCount = Math.max(0, save.saveCount - 1);
  refreshSyncPill();
}

export function flushSettings(label) {
  clearTimeout(save.sliderTimer);
  save.sliderTimer = null;
  const keys = Object.keys(save.pendingSettings);
  if (keys.length === 0) return save.settingsChain;
  const changes = save.pendingSettings;
  save.pendingSettings = {};
  const folder = dataDir();
  if (!folder) {
    showNotice(NO_DATA_DIR_TEXT, true);
    return save.settingsChain;
  }
  saveStarted();
  save.loadSeq += 1;
  save.settingsChain = save.settingsChain.then(async () => {
    let failed = false;
    try {
      const reply = await invoke('save_settings', { dataDir: folder, changes });
      save.loadedSettings = isPlainObject(reply) ? { ...reply } : {};
      if (label) showSavedFlash(`Saved · ${label}`);
    } catch (error) {
      failed = true;
      showError(error);
    }
    saveEnded();
    // The file is the truth after a failed write; reload it once nothing else is saving.
    if (failed) await reloadSettings();
  }).catch(showError); // whatever fails here, the next save still runs
  return save.settingsChain;
}

function settingsDiffer(a, b) {
  const ka = Object.keys(a);
  const kb = Object.keys(b);
  if (ka.length !== kb.length) return true;
  return ka.some((k) => a[k] !== b[k]);
}

export async function reloadSettings(loud = false) {
  if (save.saveCount > 0 || Object.keys(save.pendingSettings).length > 0) return;
  const folder = dataDir();
  if (!folder) return;
  save.loadSeq += 1;
  const seq = save.loadSeq;
  let reply;
  try {
    reply = await invoke('load_settings', { dataDir: folder });
  } catch (error) {
    if (loud && seq === save.loadSeq) showError(error);
    return;
  }
  if (seq !== save.loadSeq) return;
  const next = isPlainObject(reply) ? { ...reply } : {};
  const changed = settingsDiffer(save.loadedSettings, next);
  save.loadedSettings = next;
  if (changed) focusKeepingRerender();
  if (loud) showNotice('Reloaded settings.ini from disk.');
}

export function saveConfigSnapshot(label) {
  const copy = deepCopy(state.workingConfig);
  saveStarted();
  const call = save.configChain.then(() => invoke('save_config', { config: copy }));
  save.configChain = call.then(
    () => {
      if (label) showSavedFlash(`Saved · ${label}`);
    },
    (error) => showError(error),
  ).catch(showError).then(saveEnded);
  return call;
}

// Both chains settled, whatever their outcome.
export function saveChainsSettled() {
  return Promise.all([save.configChain, save.settingsChain]).then(noop, noop);
}

export function launchValueText(key, value) {
  if (key === 'subrenderWorkers' && value === 0) return 'Auto';
  if (typeof value === 'boolean') return value ? 'On' : 'Off';
  if (value === null || value === undefined) return 'Default';
  return choiceLabel(String(value));
}

function launchOptionName(key) {
  if (key === 'resolution') return 'Resolution';
  const descriptor = features.launchOptionDescriptor(key);
  return (descriptor && descriptor.label) || key;
}

// Series S runs no native-resolution upscaling. Gives the settings save when one was started.
export function applySeriesSRule() {
  if (state.workingConfig.launch.console === 'series-s' && settingValue('upscaler_mode') === 'native') {
    return setSettingValue('upscaler_mode', 'quality', 'Upscaler Mode (Native is Series X only)');
  }
  return undefined;
}

export function upscalerModeChoices(choices) {
  const list = Array.isArray(choices) ? choices : [];
  const launch = state.workingConfig && state.workingConfig.launch;
  return launch && launch.console === 'series-s' ? list.filter((c) => c !== 'native') : list;
}

export function setLaunchOption(key, value) {
  state.workingConfig.launch[key] = value;
  if (key === 'console') applySeriesSRule();
  saveConfigSnapshot(`${launchOptionName(key)}: ${launchValueText(key, value)}`);
  focusKeepingRerender();
}

// Re-render the controls that show settings, keeping the keyboard focus where it was.
export function focusKeepingRerender() {
  if (state.currentView === 'Play') {
    features.renderQuickSettings();
    return;
  }
  if (state.currentView !== 'Settings') return;
  const focused = document.activeElement;
  const segKey = focused && focused.getAttribute && focused.getAttribute('data-seg-key');
  const segValue = focused && focused.getAttribute && focused.getAttribute('data-seg-value');
  const focusedId = focused && focused.id;
  features.renderSettingsTab();
  let target = null;
  if (segKey !== null && segKey !== undefined && segValue !== null && segValue !== undefined) {
    target = [...document.querySelectorAll('[data-seg-key]')].find(
      (el) => el.getAttribute('data-seg-key') === segKey && el.getAttribute('data-seg-value') === segValue);
  }
  if (!target && focusedId) target = byId(focusedId);
  if (target && target !== document.activeElement) target.focus({ preventScroll: true });
}

// The sync pill of the Settings view.
export function showSavedFlash(text) {
  save.flashText = text;
  clearTimeout(save.flashTimer);
  save.flashTimer = setTimeout(() => {
    save.flashText = '';
    save.flashTimer = null;
    refreshSyncPill();
  }, SAVED_FLASH_MS);
  refreshSyncPill();
}

function syncPillState() {
  if (save.saveCount > 0) return { cls: 'is-busy', dot: 'live', text: 'Saving…' };
  if (save.flashText) return { cls: 'is-flash', dot: 'ok', text: save.flashText };
  return { cls: '', dot: 'ok', text: 'Auto-saved' };
}

function syncPillInner(pill) {
  return `<span class="status-dot ${pill.dot}" aria-hidden="true"></span><span class="sync-pill-text">${escapeHtml(pill.text)}</span>`;
}

// Markup of the pill for the view that shows it.
export function syncPillMarkup() {
  const pill = syncPillState();
  return `<span id="settings-sync-pill" class="sync-pill ${pill.cls}" title="Changes save automatically" aria-live="polite">${syncPillInner(pill)}</span>`;
}

export function refreshSyncPill() {
  const el = byId('settings-sync-pill');
  if (!el) return;
  const pill = syncPillState();
  el.classList.toggle('is-busy', pill.cls === 'is-busy');
  el.classList.toggle('is-flash', pill.cls === 'is-flash');
  const inner = syncPillInner(pill);
  if (el.innerHTML !== inner) el.innerHTML = inner;
}
