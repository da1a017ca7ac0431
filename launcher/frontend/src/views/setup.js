// The PC Setup view: the PC checks with their fixes, the migration from the older DRAVIK launcher's
// profile and the import of story saves from Ashmoor. Nothing on the PC changes until a button is pressed.

import { invoke, openDialog } from '../bridge.js';
import { byId } from '../dom.js';
import { deepCopy, errorText, escapeHtml, formatBytes, isPlainObject } from '../format.js';
import { icon } from '../icons.js';
import { showError, showNotice } from '../notice.js';
import { refreshPathStatus } from '../path-status.js';
import { actions, changeRoutes, features, views } from '../registry.js';
import {
  applySeriesSRule, reloadSettings, saveConfigSnapshot, setSettingValue, settingValue,
} from '../save.js';
import {
  checksPill, checksToLookAt, counted, fixableChecks, profileOptionsPresent, profilePill, recommendedPreset,
} from '../setup-rules.js';
import { configuredPath, state } from '../state.js';
import { refreshStatus } from '../status.js';
import { renderView } from '../views.js';

const OPTION_NAMES = ['saves', 'settings', 'bindings', 'launcherOptions'];
const DEFAULT_PROFILE_FOLDER = '%APPDATA%\\app.vessik.dravik';

// The view's own state; it survives view changes (the check list itself is state.pcChecks).
const setup = {
  checking: false,
  fixInProgress: null, // a check id, 'saves', or null
  fixResults: {}, // check id or "saves:<folder>" -> result line
  saveSources: null,
  extraSavesFolder: null,
  profileInspection: null,
  customProfileFolder: null,
  importOptions: { saves: true, settings: true, bindings: true, launcherOptions: true },
  optionsFromInspection: false,
  importRunning: false,
  importReport: null,
  importError: null,
};

function shown() {
  return state.currentView === 'Setup';
}

function rerenderWhenShown() {
  if (shown()) renderView();
}

function updateSetupBadge() {
  const badge = byId('nav-badge-setup');
  if (!badge) return;
  const n = checksToLookAt(state.pcChecks);
  badge.hidden = n === 0;
  badge.textContent = String(n);
}

// ---- Checks and fixes ----------------------------------------------------------------------------------

async function inspectProfile() {
  try {
    const reply = await invoke('inspect_dravik_profile', {
      dataDir: configuredPath('dataDir'),
      customDir: setup.customProfileFolder,
    });
    const inspection = isPlainObject(reply) ? reply : {};
    setup.profileInspection = inspection;
    if (!setup.optionsFromInspection || setup.customProfileFolder) {
      setup.importOptions = profileOptionsPresent(inspection);
      setup.optionsFromInspection = true;
    }
  } catch (error) {
    setup.importError = errorText(error);
  }
}

export async function runPcChecks() {
  if (setup.checking) return;
  setup.checking = true;
  rerenderWhenShown();
  const config = state.workingConfig;
  const dataDir = configuredPath('dataDir');
  const [checks, saves] = await Promise.allSettled([
    invoke('pc_checks', { config, console: config.launch.console, texture: settingValue('texture_detail') }),
    dataDir ? invoke('find_saves', { dataDir, extra: setup.extraSavesFolder }) : Promise.resolve([]),
    inspectProfile(),
  ]);
  if (checks.status === 'fulfilled' && saves.status === 'fulfilled') {
    state.pcChecks = Array.isArray(checks.value) ? checks.value : [];
    setup.saveSources = Array.isArray(saves.value) ? saves.value : [];
  } else {
    showError(checks.status === 'rejected' ? checks.reason : saves.reason);
  }
  setup.checking = false;
  rerenderWhenShown();
  updateSetupBadge();
}

async function applyPreset() {
  const preset = recommendedPreset(state.hardwareInfo ? state.hardwareInfo.vramBytes : 0);
  if (!preset) return;
  const launch = state.workingConfig.launch;
  if (launch.console !== preset.console) {
    launch.console = preset.console;
    saveConfigSnapshot('Console: Series S');
  }
  const pending = [applySeriesSRule()];
  if (preset.texture && settingValue('texture_detail') !== preset.texture) {
    pending.push(setSettingValue('texture_detail', preset.texture, 'Texture Detail'));
  }
  await Promise.all(pending);
}

// Gives whether the fix succeeded; its outcome is the check's result line.
export async function applyFix(id) {
  setup.fixInProgress = id;
  rerenderWhenShown();
  let ok = true;
  try {
    if (id === 'preset') {
      await applyPreset();
      setup.fixResults[id] = 'Recommended settings applied.';
    } else if (id === 'gpu') {
      await invoke('open_link', { name: 'ashmoor-releases' });
    } else if (id === 'driver') {
      await invoke('open_link', { name: 'nvidia-driver' });
    } else {
      const reply = await invoke('pc_fix', { config: state.workingConfig, id });
      setup.fixResults[id] = typeof reply === 'string' ? reply : '';
    }
  } catch (error) {
    setup.fixResults[id] = errorText(error);
    ok = false;
  }
  setup.fixInProgress = null;
  return ok;
}

export async function applyAllFixes() {
  const fixable = fixableChecks(state.pcChecks);
  for (const check of fixable) {
    await applyFix(check.id);
  }
  await runPcChecks();
  showNotice(fixable.some((c) => c.reboot)
    ? 'Recommended fixes applied. Restart Windows so the pagefile / GPU scheduling changes take effect.'
    : 'Recommended fixes applied.');
}

// ---- Profile and saves imports -------------------------------------------------------------------------

function profileImportAllowed() {
  const inspection = setup.profileInspection;
  if (!inspection || !inspection.found || setup.importRunning || setup.fixInProgress) return false;
  const present = profileOptionsPresent(inspection);
  return OPTION_NAMES.some((name) => setup.importOptions[name] && present[name]);
}

async function importProfile() {
  const inspection = setup.profileInspection;
  if (!inspection || !inspection.found || setup.importRunning) return;
  setup.importRunning = true;
  setup.importError = null;
  setup.importReport = null;
  rerenderWhenShown();
  try {
    const report = await invoke('import_from_dravik', {
      config: state.workingConfig,
      sourceDir: inspection.sourceDir,
      options: { ...setup.importOptions },
    });
    setup.importReport = isPlainObject(report) ? report : {};
    if (isPlainObject(setup.importReport.config)) {
      const config = deepCopy(setup.importReport.config);
      for (const part of ['paths', 'launch', 'theme']) {
        if (!isPlainObject(config[part])) config[part] = {};
      }
      state.workingConfig = config;
    }
    await Promise.all([
      reloadSettings().catch(showError),
      Promise.resolve(features.loadBindings()).catch(showError),
      refreshPathStatus().catch(showError),
    ]);
    refreshStatus();
    showNotice(`Imported from DRAVIK (${counted(Number(setup.importReport.filesCopied) || 0, 'file')}). `
      + `Backup saved in ${setup.importReport.backupPath ?? ''}.`);
  } catch (error) {
    setup.importError = errorText(error);
    showError(error);
  }
  setup.importRunning = false;
  rerenderWhenShown();
}

async function pickProfileFolder() {
  const folder = await openDialog({ directory: true, title: 'Select your DRAVIK profile folder (e.g. app.vessik.dravik)' });
  if (typeof folder !== 'string' || folder === '') return;
  setup.customProfileFolder = folder;
  setup.importError = null;
  setup.importReport = null;
  await inspectProfile();
  rerenderWhenShown();
}

async function pickSavesFolder() {
  const folder = await openDialog({ directory: true, title: 'Select your Ashmoor folder' });
  if (typeof folder !== 'string' || folder === '') return;
  setup.extraSavesFolder = folder;
  await runPcChecks();
  if (!setup.saveSources || setup.saveSources.length === 0) {
    showNotice('No saves found in that folder (looked for data\\7952987A\\saves).', true);
  }
}

async function importSaves(source) {
  const dataDir = configuredPath('dataDir');
  if (!source || !dataDir || setup.fixInProgress) return;
  setup.fixInProgress = 'saves';
  rerenderWhenShown();
  let line;
  try {
    const reply = await invoke('import_saves', { source, dataDir });
    line = typeof reply === 'string' ? reply : '';
  } catch (error) {
    line = errorText(error);
  }
  setup.fixResults[`saves:${source}`] = line;
  setup.fixInProgress = null;
  rerenderWhenShown();
}

// ---- Markup --------------------------------------------------------------------------------------------

function pillMarkup(pill, id = '') {
  const idAttr = id ? ` id="${escapeHtml(id)}"` : '';
  return `<span class="view-pill"${idAttr}><span class="status-dot ${escapeHtml(pill.dot)}" aria-hidden="true"></span>`
    + `<span class="view-pill-text">${escapeHtml(pill.text)}</span></span>`;
}

function resultLine(text) {
  return text ? `<p class="item-result">${escapeHtml(text)}</p>` : '';
}

const CHECK_DOTS = { ok: 'ok', info: 'hollow', warn: 'warn', bad: 'warn' };
const CHECK_TAGS = { ok: 'OK', bad: 'Fix needed', warn: 'Recommended', info: 'Info' };

function checkRow(check) {
  const id = String(check.id ?? '');
  const flags = [check.admin ? 'asks for admin' : '', check.reboot ? 'needs a restart' : ''].filter(Boolean).join(' · ');
  let fix = '';
  if (check.fix) {
    const running = setup.fixInProgress === id;
    const cls = check.status === 'bad' ? 'btn sm primary' : 'btn sm';
    const title = flags ? ` title="${escapeHtml(flags)}"` : '';
    fix = '<div class="item-actions">'
      + (flags ? `<span class="item-flags">${escapeHtml(flags)}</span>` : '')
      + `<button type="button" class="${cls}" data-action="setup-fix" data-fix="${escapeHtml(id)}"${title}`
      + `${setup.fixInProgress ? ' disabled' : ''}>${escapeHtml(running ? 'Applying…' : check.fix)}</button></div>`;
  }
  const known = Object.hasOwn(CHECK_DOTS, check.status);
  const status = known ? check.status : 'info';
  return `<div class="item-row" data-check="${escapeHtml(id)}">`
    + `<span class="status-dot ${CHECK_DOTS[status]}" aria-hidden="true"></span>`
    + '<div class="item-info"><div class="item-title">'
    + `<span class="item-name">${escapeHtml(check.title)}</span>`
    + `<span class="tag tag-${status}">${CHECK_TAGS[status]}</span></div>`
    + `<p class="item-detail">${escapeHtml(check.detail)}</p>${resultLine(setup.fixResults[id])}</div>`
    + `${fix}</div>`;
}

function checksPanel() {
  const checks = state.pcChecks;
  const fixable = fixableChecks(checks);
  const admin = fixable.some((c) => c.admin) ? 'Some fixes ask for administrator approval once. ' : '';
  const allDisabled = fixable.length === 0 || Boolean(setup.fixInProgress) || setup.checking;
  const allLabel = fixable.length > 0 ? `Apply all recommended (${fixable.length})` : 'Nothing to fix';
  let list;
  if (checks.length > 0) list = checks.map(checkRow).join('');
  else list = `<p class="panel-empty">${setup.checking ? 'Checking your PC…' : 'Press Recheck to check your PC.'}</p>`;
  return '<section class="panel" id="setup-checks-section">'
    + '<div class="panel-head"><div class="panel-heading">'
    + `<div class="panel-title-line"><h2 class="panel-title">PC Setup</h2>${pillMarkup(checksPill(checks, setup.checking), 'setup-pill')}</div>`
    + `<p class="panel-sub">${escapeHtml(`${admin}Nothing changes until you press a button.`)}</p></div>`
    + '<div class="panel-actions">'
    + `<button type="button" class="btn sm" data-action="setup-recheck"${setup.checking ? ' disabled' : ''}>${icon('refresh')}Recheck</button>`
    + `<button type="button" class="btn sm primary" data-action="setup-apply-all"${allDisabled ? ' disabled' : ''}>${escapeHtml(allLabel)}</button>`
    + '</div></div>'
    + `<div class="item-list">${list}</div></section>`;
}

function optionTexts(inspection) {
  if (!inspection) return { saves: 'Scanning…', settings: 'Scanning…', bindings: 'Scanning…', launcherOptions: 'Scanning…' };
  const slots = Number(inspection.saveSlots) || 0;
  const files = Number(inspection.saveFiles) || 0;
  const summary = typeof inspection.detectedOptionsSummary === 'string' && inspection.detectedOptionsSummary
    ? inspection.detectedOptionsSummary
    : 'launcher-config.json detected';
  return {
    saves: files > 0
      ? `${slots > 0 ? `${counted(slots, 'story slot')} · ` : ''}${counted(files, 'file')} (${formatBytes(inspection.saveBytes)})`
      : 'No save files detected',
    settings: inspection.hasSettingsIni ? 'settings.ini detected (graphics & engine overrides)' : 'No settings.ini detected',
    bindings: inspection.hasBindingsIni ? 'bindings.ini detected' : 'No custom bindings.ini detected',
    launcherOptions: inspection.hasLauncherConfig
      ? `${summary} · keeps sorvane.exe & Vice Album theme`
      : 'No launcher-config.json detected',
  };
}

const OPTION_TITLES = {
  saves: 'Game Saves',
  settings: 'Graphics & Game Settings',
  bindings: 'Controls / Keybinds',
  launcherOptions: 'Game Paths & Launch Options',
};

function optionTiles(inspection) {
  const present = profileOptionsPresent(inspection);
  const texts = optionTexts(inspection);
  return OPTION_NAMES.map((name) => {
    const available = present[name];
    const checked = available && setup.importOptions[name];
    const disabled = !available || setup.importRunning;
    return `<label class="option-tile${available ? '' : ' is-absent'}">`
      + '<span class="switch">'
      + `<input type="checkbox" data-dravik-opt="${name}"${checked ? ' checked' : ''}${disabled ? ' disabled' : ''}>`
      + '<span class="switch-track" aria-hidden="true"></span></span>'
      + `<span class="option-tile-text"><span class="item-name">${escapeHtml(OPTION_TITLES[name])}</span>`
      + `<span class="item-detail">${escapeHtml(texts[name])}</span></span></label>`;
  }).join('');
}

function reportBanner() {
  if (setup.importError) {
    return `<div class="report-banner is-error" role="status"><b>Import failed:</b> ${escapeHtml(setup.importError)}</div>`;
  }
  const report = setup.importReport;
  if (!report) return '';
  const sections = Array.isArray(report.importedSections) ? report.importedSections.join(' · ') : '';
  return '<div class="report-banner" role="status">'
    + `<b>Imported ${escapeHtml(counted(Number(report.filesCopied) || 0, 'file'))} from DRAVIK</b>`
    + (sections ? `<span>${escapeHtml(sections)}</span>` : '')
    + `<span>SORVANE backup saved to: <span class="selectable">${escapeHtml(report.backupPath)}</span></span></div>`;
}

function migrateBody(inspection) {
  if (!inspection) return '<p class="panel-empty">Looking for an existing DRAVIK profile…</p>';
  if (inspection.sameAsCurrent) {
    return '<p class="panel-empty">The selected folder is already SORVANE\'s own profile folder. Pick your DRAVIK folder instead (typically %APPDATA%\\app.vessik.dravik).</p>';
  }
  if (!inspection.found) {
    const folder = inspection.sourceDir || DEFAULT_PROFILE_FOLDER;
    return `<p class="panel-empty">No DRAVIK profile found at ${escapeHtml(folder)}. Use Pick DRAVIK folder to select it manually.</p>`;
  }
  const allowed = profileImportAllowed();
  return `<div class="option-tiles">${optionTiles(inspection)}</div>`
    + '<div class="panel-foot">'
    + `${pillMarkup({ dot: 'ok', text: 'Copy-only · DRAVIK files are never modified · Automatic backup created before writing' })}`
    + `<button type="button" class="btn primary" data-action="dravik-import"${allowed ? '' : ' disabled'}>`
    + `${escapeHtml(setup.importRunning ? 'Importing…' : 'Import Selected from DRAVIK')}</button></div>`;
}

function migratePanel() {
  const inspection = setup.profileInspection;
  const line = inspection && inspection.sourceDir
    ? `<span class="selectable">${escapeHtml(inspection.sourceDir)}</span>`
    : 'Pick your %APPDATA%\\app.vessik.dravik folder to import.';
  const busy = setup.importRunning ? ' disabled' : '';
  return '<section class="panel" id="dravik-migrate-section">'
    + '<div class="panel-head"><div class="panel-heading">'
    + `<div class="panel-title-line"><h2 class="panel-title">Migrate from DRAVIK</h2>${pillMarkup(profilePill(inspection), 'dravik-pill')}</div>`
    + `<p class="panel-sub">${line}</p></div>`
    + '<div class="panel-actions">'
    + `<button type="button" class="btn sm" data-action="dravik-rescan"${busy}>${icon('refresh')}Rescan</button>`
    + `<button type="button" class="btn sm" data-action="dravik-browse"${busy}>${icon('folder')}Pick DRAVIK folder</button>`
    + '</div></div>'
    + `<div class="panel-body">${migrateBody(inspection)}${reportBanner()}</div></section>`;
}

function newestText(seconds) {
  const n = Number(seconds);
  if (!n) return 'unknown date';
  return new Date(n * 1000).toLocaleString();
}

function saveRow(source) {
  const folder = String(source.dataDir ?? '');
  const busy = setup.fixInProgress ? ' disabled' : '';
  return `<div class="item-row" data-save-source="${escapeHtml(folder)}">`
    + '<span class="status-dot ok" aria-hidden="true"></span>'
    + '<div class="item-info"><div class="item-title">'
    + `<span class="item-name">${escapeHtml(source.label)}</span>`
    + `<span class="tag">${escapeHtml(`${Number(source.slots) || 0} saves`)}</span></div>`
    + `<p class="item-detail selectable">${escapeHtml(`${folder} · newest ${newestText(source.newest)}`)}</p>`
    + `${resultLine(setup.fixResults[`saves:${folder}`])}</div>`
    + '<div class="item-actions">'
    + `<button type="button" class="btn sm primary" data-action="saves-import" data-source="${escapeHtml(folder)}"${busy}>Import saves</button>`
    + '</div></div>';
}

function savesPanel() {
  if (!configuredPath('dataDir')) return '';
  const sources = setup.saveSources;
  let list;
  if (sources && sources.length > 0) list = sources.map(saveRow).join('');
  else if (!sources) list = '<p class="panel-empty">Looking for Ashmoor saves…</p>';
  else list = '<p class="panel-empty">No Ashmoor saves found automatically. Pick the Ashmoor folder (the one with keln.exe or its data folder).</p>';
  return '<section class="panel" id="saves-section">'
    + '<div class="panel-head"><div class="panel-heading">'
    + '<div class="panel-title-line"><h2 class="panel-title">Coming from Ashmoor?</h2></div>'
    + '<p class="panel-sub">Bring your story saves over. Your current SORVANE saves are backed up first, never deleted.</p></div>'
    + `<div class="panel-actions"><button type="button" class="btn sm" data-action="saves-browse">${icon('folder')}Pick folder</button></div></div>`
    + `<div class="item-list">${list}</div></section>`;
}

function render() {
  return `<div class="panels-view setup-view">${checksPanel()}${migratePanel()}${savesPanel()}</div>`;
}

// ---- Registration --------------------------------------------------------------------------------------

views.Setup = { render };
features.runPcChecks = runPcChecks;
features.applyAllFixes = applyAllFixes;

actions['setup-recheck'] = () => {
  if (setup.checking) return undefined;
  setup.fixResults = {};
  return runPcChecks();
};
actions['setup-apply-all'] = () => applyAllFixes();
actions['setup-fix'] = async (button) => {
  const id = button.getAttribute('data-fix') ?? '';
  if (setup.fixInProgress) return;
  await applyFix(id);
  await runPcChecks();
};
actions['dravik-rescan'] = async () => {
  setup.importError = null;
  setup.importReport = null;
  await inspectProfile();
  rerenderWhenShown();
};
actions['dravik-browse'] = () => pickProfileFolder();
actions['dravik-import'] = () => importProfile();
actions['saves-browse'] = () => pickSavesFolder();
actions['saves-import'] = (button) => importSaves(button.getAttribute('data-source') ?? '');
changeRoutes['data-dravik-opt'] = (input) => {
  const name = input.getAttribute('data-dravik-opt');
  if (!OPTION_NAMES.includes(name)) return;
  setup.importOptions[name] = Boolean(input.checked);
  rerenderWhenShown();
};
