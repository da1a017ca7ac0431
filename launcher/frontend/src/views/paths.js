// The path fields of the Settings view: the rows of the configured paths and of the custom unlocker DLL,
// each value checked by the launcher before it is kept, the native pick dialog, what follows a change of
// the data, game, bindings or runtime path, and the section "Paths & Driver Profile".

import { invoke, openDialog } from '../bridge.js';
import { byId } from '../dom.js';
import { escapeHtml } from '../format.js';
import { icon } from '../icons.js';
import { clearNotice, showError, showNotice } from '../notice.js';
import { MFG_FIELD, PATH_FIELDS_BY_KEY, chosenPath, editableField, pickDialogOptions } from '../path-fields.js';
import { refreshPathStatus } from '../path-status.js';
import { actions, changeRoutes, clickRoutes, features, noop } from '../registry.js';
import { flushSettings, reloadSettings, save, saveConfigSnapshot } from '../save.js';
import { sectionMarkup } from '../settings-controls.js';
import { configuredPath, state } from '../state.js';
import { reportFailure, switchView } from '../views.js';
import { discardAndReloadBindings } from './keybinds.js';

const DRAVIK_SCROLL_DELAY_MS = 60;

function mfgValue() {
  const launch = state.workingConfig && state.workingConfig.launch;
  const value = launch ? launch.mfgUnlocker : '';
  return typeof value === 'string' ? value : '';
}

function currentValue(key) {
  return key === MFG_FIELD.key ? mfgValue() : configuredPath(key);
}

function storeValue(key, value) {
  if (key === MFG_FIELD.key) state.workingConfig.launch.mfgUnlocker = value;
  else state.workingConfig.paths[key] = value;
}

function showInInput(key, value) {
  const input = byId(`path-${key}`);
  if (!input) return;
  input.value = value;
  input.title = value;
}

// ---- Rows --------------------------------------------------------------------------------------------

const DOT_CLASS = { ok: 'ok', optional: 'hollow' };
const DETAIL_CLASS = { ok: ' ok', optional: '' };

function inputMarkup(field, value) {
  return `<input type="text" class="path-input" id="path-${field.key}" data-path="${field.key}"`
    + ` value="${escapeHtml(value)}" title="${escapeHtml(value)}" placeholder="${escapeHtml(field.help)}"`
    + ` aria-label="${escapeHtml(field.label)}" spellcheck="false" autocomplete="off">`;
}

function browseMarkup(field) {
  return `<button type="button" class="btn sm path-browse" data-pick="${field.key}"`
    + ` aria-label="${escapeHtml(`Browse for ${field.label}`)}">${icon('folder')}<span>Browse</span></button>`;
}

function clearMarkup(field, title, text = '') {
  const label = text ? `<span>${escapeHtml(text)}</span>` : '';
  return `<button type="button" class="btn sm path-clear${text ? '' : ' icon-only'}" data-clear-path="${field.key}"`
    + ` title="${escapeHtml(title)}" aria-label="${escapeHtml(title)}">${icon('close')}${label}</button>`;
}

function pathFieldRow(field) {
  const value = currentValue(field.key);
  const status = state.pathStatus[field.key] || { state: 'missing', detail: '' };
  const dot = DOT_CLASS[status.state] || 'warn';
  const detailClass = DETAIL_CLASS[status.state] ?? ' warn';
  const clear = field.optional && value !== '' ? clearMarkup(field, `Clear ${field.label}`) : '';
  return `<div class="setting-row path-row is-${escapeHtml(status.state)}" data-row-key="${field.key}">`
    + '<div class="setting-info">'
    + `<div class="setting-title"><span class="status-dot ${dot}" aria-hidden="true"></span>`
    + `<span class="setting-label">${escapeHtml(field.label)}</span>`
    + `<span class="path-detail${detailClass}" id="path-detail-${field.key}">${escapeHtml(status.detail)}</span></div>`
    + `<p class="setting-desc">${escapeHtml(field.help)}</p>`
    + '</div>'
    + `<div class="setting-control path-control">${inputMarkup(field, value)}${clear}${browseMarkup(field)}</div>`
    + '</div>';
}

function mfgRow() {
  const field = MFG_FIELD;
  const value = mfgValue();
  const descriptor = features.launchOptionDescriptor(field.key);
  const description = descriptor ? descriptor.description : '';
  const revertTitle = `Clear ${field.label}`;
  const clear = value !== '' ? clearMarkup(field, 'Clear override', 'Clear override') : '';
  return `<div class="setting-row path-row${value !== '' ? ' is-modified' : ''}" data-row-key="${field.key}">`
    + '<div class="setting-info">'
    + `<div class="setting-title"><span class="setting-label">${escapeHtml(field.label)}</span>`
    + '<span class="modified-dot" title="Modified from default" aria-hidden="true"></span></div>'
    + `<p class="setting-desc">${escapeHtml(description)}</p>`
    + '</div>'
    + '<div class="setting-control path-control">'
    + `<button type="button" class="revert-btn" data-revert-kind="option" data-revert-key="${field.key}"`
    + ` title="${escapeHtml(revertTitle)}" aria-label="${escapeHtml(revertTitle)}">${icon('revert')}</button>`
    + `${inputMarkup(field, value)}${clear}${browseMarkup(field)}</div>`
    + '</div>';
}

export function pathRowMarkup(key) {
  if (key === MFG_FIELD.key) return mfgRow();
  const field = PATH_FIELDS_BY_KEY.get(key);
  return field ? pathFieldRow(field) : '';
}

function actionRow(label, descriptionMarkup, button) {
  return '<div class="setting-row">'
    + `<div class="setting-info"><div class="setting-title"><span class="setting-label">${escapeHtml(label)}</span></div>`
    + `<p class="setting-desc">${descriptionMarkup}</p></div>`
    + `<div class="setting-control">${button}</div></div>`;
}

function pathsSection() {
  const rows = ['gameDir', 'kelnExe', 'dataDir', 'cacheDir', 'bindings'].map(pathRowMarkup).join('')
    + actionRow('NVIDIA Driver Shader Profile',
      'Applies NVIDIA driver profile tweaks via <code>sorvane nvprofile</code> (may ask for admin rights).',
      '<button type="button" class="btn sm" data-process="profile">Apply NV Profile</button>')
    + actionRow('Migrate from DRAVIK',
      'Copy saves, <code>settings.ini</code>, <code>bindings.ini</code>, and game paths/options from an existing DRAVIK'
        + ' profile (copy-only, automatic backup, keeps <code>sorvane.exe</code> &amp; Vice Album theme).',
      '<button type="button" class="btn sm primary" data-action="open-dravik-migrate">Import from DRAVIK</button>');
  return sectionMarkup('Paths & Driver Profile', rows, { id: 'paths-section' });
}

// ---- Editing -----------------------------------------------------------------------------------------

const DATA_FOLDER_NOTICE = (old) => `Data folder changed. Existing saves in "${old}" were not moved — use PC Setup → Import Saves if you want to copy them here.`;

// After the runtime executable changed: what was known of the old runtime folder is dropped.
function runtimeFolderChanged() {
  state.runtimeStatuses = [];
  state.runtimeStatusesKnown = false;
  const runtimesShown = state.currentView === 'Runtimes';
  const refresh = Promise.resolve(features.refreshRuntimeStatus({ showErrors: runtimesShown }));
  if (runtimesShown) reportFailure(refresh);
  else refresh.catch(noop);
  features.discardMods();
  if (state.currentView === 'Mods') reportFailure(features.onModsShown());
}

export async function editPath(key, value) {
  const field = editableField(key);
  if (!field) return;
  const old = currentValue(key);
  if (value === old) return;
  try {
    await invoke('check_path', { key, path: value });
  } catch (error) {
    if (currentValue(key) === old) showInInput(key, old);
    showError(error);
    return;
  }
  // Changes still waiting for settings.ini belong to the old data folder.
  if (key === 'dataDir') await flushSettings();
  storeValue(key, value);
  showInInput(key, value);
  clearNotice();
  saveConfigSnapshot(field.savedLabel || field.label).catch(noop);

  if (key === 'dataDir') {
    save.loadSeq += 1;
    save.loadedSettings = {};
    reloadSettings();
    if (old !== '') showNotice(DATA_FOLDER_NOTICE(old));
  }
  if (key === 'bindings' || key === 'gameDir') reportFailure(discardAndReloadBindings());
  if (key === 'kelnExe') runtimeFolderChanged();
  if (state.currentView === 'Settings') features.renderSettingsTab();
  await refreshPathStatus();
}

export async function pickPath(key) {
  const field = editableField(key);
  if (!field) return;
  const path = chosenPath(await openDialog(pickDialogOptions(field, currentValue(key))));
  if (path === '') return;
  await editPath(key, path);
}

changeRoutes['data-path'] = (input) => editPath(input.getAttribute('data-path'), input.value.trim());
clickRoutes['data-pick'] = (button) => pickPath(button.getAttribute('data-pick'));
clickRoutes['data-clear-path'] = (button) => editPath(button.getAttribute('data-clear-path'), '');

actions['open-dravik-migrate'] = () => {
  switchView('Setup');
  setTimeout(() => {
    const section = byId('dravik-migrate-section');
    if (section) section.scrollIntoView({ behavior: 'smooth', block: 'start' });
  }, DRAVIK_SCROLL_DELAY_MS);
};

features.editPath = editPath;
features.pathRowMarkup = pathRowMarkup;
features.settingsPathsSection = pathsSection;
