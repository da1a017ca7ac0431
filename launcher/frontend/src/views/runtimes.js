// The Runtimes view: the nine optional runtime packages beside sorvane.exe with their SHA-256 state, and
// their installation, repair and import with live progress rows. The status list is shared with the Play
// view, the Settings view's upscaling tab and the status line.

import { invoke, openDialog, writeClipboardText } from '../bridge.js';
import { escapeHtml } from '../format.js';
import { icon } from '../icons.js';
import { clearNotice, showError, showNotice } from '../notice.js';
import { actions, clickRoutes, features, views } from '../registry.js';
import {
  packageFolder, packageTag, progressDisplay, runtimeFolder, verifiedPill,
} from '../runtime-view-rules.js';
import { configuredPath, runIsActive, state } from '../state.js';
import { refreshStatus } from '../status.js';
import { renderView } from '../views.js';

const runtimes = { checking: false, seq: 0 };

function shown() {
  return state.currentView === 'Runtimes';
}

// After the list or the installation state changed: the view that shows it is drawn again.
function redrawAfterChange(settingsTabOnly) {
  if (shown()) {
    renderView();
    return;
  }
  if (state.currentView === 'Play') {
    features.renderQuickSettings();
    features.renderFactsBar();
  } else if (state.currentView === 'Settings' && (!settingsTabOnly || state.settingsTab === 'upscaling')) {
    features.renderSettingsTab();
  }
  refreshStatus();
}

export async function refreshRuntimeStatus({ showErrors = false } = {}) {
  runtimes.seq += 1;
  const seq = runtimes.seq;
  // Without a runtime executable there is no folder to inspect.
  if (configuredPath('kelnExe') === '') {
    state.runtimeStatuses = [];
    state.runtimeStatusesKnown = false;
    runtimes.checking = false;
    redrawAfterChange(true);
    return;
  }
  runtimes.checking = true;
  if (showErrors && shown()) renderView();
  let reply;
  let failure = null;
  try {
    reply = await invoke('runtime_status', { kelnExe: configuredPath('kelnExe') });
  } catch (error) {
    failure = error;
  }
  if (seq !== runtimes.seq) return;
  if (failure === null) {
    state.runtimeStatuses = Array.isArray(reply) ? reply : [];
    state.runtimeStatusesKnown = true;
  } else if (showErrors) {
    showError(failure);
  }
  runtimes.checking = false;
  redrawAfterChange(true);
}

function installRefused() {
  return state.installRunning || runIsActive() || state.runStarting || configuredPath('kelnExe') === '';
}

// kind: 'all', 'import' (with the package id) or a package id.
export async function installRuntime(kind, pkg = null) {
  if (installRefused()) return;
  let files = [];
  if (kind === 'import') {
    const picked = await openDialog({
      title: 'Import runtime files',
      multiple: true,
      filters: [{ name: 'Runtime files', extensions: ['dll', 'zip', 'nupkg', 'txt'] }],
    });
    files = (Array.isArray(picked) ? picked : [picked]).filter((f) => typeof f === 'string' && f !== '');
    if (files.length === 0 || installRefused()) return;
  }
  const kelnExe = configuredPath('kelnExe');
  state.installRunning = true;
  runtimes.seq += 1;
  runtimes.checking = false;
  const progressId = kind === 'import' ? pkg : kind === 'all' ? '' : kind;
  state.latestRuntimeProgress = { id: progressId ?? '', message: 'Preparing…', bytes: 0, total: null };
  clearNotice();
  if (shown()) renderView();
  else refreshStatus();
  try {
    const reply = kind === 'import'
      ? await invoke('import_runtime', { kelnExe, id: pkg, files })
      : await invoke('install_runtimes', { kelnExe, id: kind === 'all' ? null : kind });
    state.runtimeStatuses = Array.isArray(reply) ? reply : [];
    state.runtimeStatusesKnown = true;
    showNotice(kind === 'import' ? 'Verified and imported runtime files.' : 'Runtime installation complete.');
  } catch (error) {
    showError(error);
    refreshRuntimeStatus({ showErrors: false }).catch(showError);
  }
  state.installRunning = false;
  state.latestRuntimeProgress = null;
  redrawAfterChange(false);
}

export async function openRuntimeFolder(pkg) {
  const root = runtimeFolder(configuredPath('kelnExe'));
  if (!root) return;
  const status = pkg ? state.runtimeStatuses.find((s) => s && s.id === pkg) : null;
  const folder = status && status.status !== 'Missing' && status.folder ? packageFolder(root, status.folder) : root;
  const rootTitle = `Runtime Directory — ${root}`;
  const title = status ? `${status.title ?? pkg} — ${folder}` : rootTitle;
  try {
    await openDialog({ directory: true, title, defaultPath: folder });
  } catch {
    await openDialog({ directory: true, title: rootTitle, defaultPath: root });
  }
}

// ---- Markup --------------------------------------------------------------------------------------------

function installingThis(id) {
  const progress = state.latestRuntimeProgress;
  return state.installRunning && Boolean(progress) && Boolean(id) && progress.id === id;
}

const STATE_LOOKS = {
  Verified: { dot: 'ok', badge: () => `${icon('shieldCheck')}SHA-256 Verified` },
  Downloading: { dot: 'live', badge: () => '<span class="status-dot live" aria-hidden="true"></span>Downloading' },
  Installed: { dot: 'warn', badge: () => '<span class="status-dot warn" aria-hidden="true"></span>Hash Mismatch' },
  Missing: { dot: 'hollow', badge: () => '<span class="status-dot hollow" aria-hidden="true"></span>Missing' },
};

function shownState(status) {
  if (installingThis(status.id)) return 'Downloading';
  return Object.hasOwn(STATE_LOOKS, status.status) ? status.status : 'Missing';
}

function noteMarkup(prefix, names) {
  if (!Array.isArray(names) || names.length === 0) return '';
  return `<p class="item-note">${escapeHtml(`${prefix}: ${names.join(', ')}`)}</p>`;
}

function packageRow(status, root) {
  const id = String(status.id ?? '');
  const look = STATE_LOOKS[shownState(status)];
  const tag = packageTag(id);
  const unavailable = configuredPath('kelnExe') === '';
  const primary = status.status === 'Installed' ? 'Repair' : status.status === 'Missing' ? 'Install' : '';
  const folderTitle = status.status !== 'Missing' && status.folder
    ? `Open ${packageFolder(root, status.folder)}`
    : 'Open runtime folder';
  return `<div class="item-row runtime-row" data-package-row="${escapeHtml(id)}">`
    + `<span class="status-dot ${look.dot}" data-role="dot" aria-hidden="true"></span>`
    + '<div class="item-info"><div class="item-title">'
    + `<span class="item-name">${escapeHtml(status.title)}</span>`
    + (tag ? `<span class="tag">${escapeHtml(tag)}</span>` : '')
    + `<span class="tag tag-folder">${escapeHtml(status.folder ? `${status.folder}\\` : '.\\')}</span></div>`
    + `<p class="item-detail">${escapeHtml(status.detail)}</p>`
    + noteMarkup('Missing', status.missing)
    + noteMarkup('SHA-256 differs', status.mismatched)
    + '<div class="runtime-progress" data-role="progress" hidden>'
    + '<div class="runtime-progress-line"><span class="runtime-progress-label" data-role="progress-label"></span>'
    + '<span class="runtime-progress-percent" data-role="progress-percent"></span></div>'
    + '<div class="runtime-progress-track"><div class="runtime-progress-bar" data-role="progress-bar"></div></div></div>'
    + '</div>'
    + '<div class="item-actions">'
    + `<span class="runtime-badge is-${look.dot}" data-role="badge">${look.badge()}</span>`
    + (primary
      ? `<button type="button" class="btn sm primary" data-runtime="${escapeHtml(id)}" data-unavailable="${unavailable}">${primary}</button>`
      : '')
    + `<button type="button" class="btn sm" data-runtime="import" data-package="${escapeHtml(id)}" data-unavailable="${unavailable}" title="Import local verified files">Import</button>`
    + `<button type="button" class="btn sm" data-open-runtime-folder="${escapeHtml(id)}" title="${escapeHtml(folderTitle)}"${root ? '' : ' disabled'}>${icon('folder')}Folder</button>`
    + '</div></div>';
}

function render() {
  const statuses = state.runtimeStatuses;
  const root = runtimeFolder(configuredPath('kelnExe'));
  const missing = statuses.filter((s) => s && s.status === 'Missing').length;
  const pill = verifiedPill(statuses);
  const folderLine = root
    ? `<span class="runtime-dir selectable" title="${escapeHtml(root)}">${escapeHtml(root)}</span>`
      + `<button type="button" class="icon-btn" data-action="copy-runtime-dir" title="Copy runtime folder path" aria-label="Copy runtime folder path">${icon('copy')}</button>`
    : '<span class="runtime-dir" title="Not configured">Configure sorvane.exe to set runtime directory</span>';
  const allUnavailable = configuredPath('kelnExe') === '' || missing === 0;
  let list;
  if (statuses.length > 0) list = statuses.map((s) => packageRow(s, root)).join('');
  else {
    list = `<p class="panel-empty">${runtimes.checking
      ? 'Verifying local runtime SHA-256 digests…'
      : 'Configure sorvane.exe first to inspect runtimes.'}</p>`;
  }
  return '<div class="panels-view runtimes-view"><section class="panel" id="runtimes-section">'
    + '<div class="panel-head"><div class="panel-heading">'
    + '<div class="panel-title-line"><h2 class="panel-title">Verified Runtimes &amp; MFG-Unlocker</h2>'
    + `<span class="view-pill" id="runtimes-pill"><span class="status-dot ${pill.dot}" aria-hidden="true"></span>`
    + `<span class="view-pill-text">${escapeHtml(pill.text)}</span></span></div>`
    + `<div class="panel-sub runtime-dir-line">${folderLine}</div></div>`
    + '<div class="panel-actions">'
    + `<button type="button" class="btn sm" data-action="refresh-runtimes"${runtimes.checking ? ' disabled' : ''}>${icon('refresh')}Recheck</button>`
    + `<button type="button" class="btn sm" data-open-runtime-folder=""${root ? '' : ' disabled'}>${icon('folder')}Open Folder</button>`
    + `<button type="button" class="btn sm primary" data-runtime="all" data-unavailable="${allUnavailable}">`
    + `${icon(missing > 0 ? 'download' : 'shieldCheck')}${escapeHtml(missing > 0 ? `Install All Missing (${missing})` : 'All Runtimes Verified')}</button>`
    + '</div></div>'
    + `<div class="item-list">${list}</div></section></div>`;
}

// Shows the progress slot, badge and dot of every listed package from the latest progress.
export function renderRuntimeProgress() {
  for (const status of state.runtimeStatuses) {
    if (!status) continue;
    const row = [...document.querySelectorAll('[data-package-row]')]
      .find((el) => el.getAttribute('data-package-row') === String(status.id));
    if (!row) continue;
    const look = STATE_LOOKS[shownState(status)];
    const dot = row.querySelector('[data-role="dot"]');
    if (dot) dot.className = `status-dot ${look.dot}`;
    const badge = row.querySelector('[data-role="badge"]');
    if (badge) {
      badge.className = `runtime-badge is-${look.dot}`;
      const markup = look.badge();
      if (badge.innerHTML !== markup) badge.innerHTML = markup;
    }
    const slot = row.querySelector('[data-role="progress"]');
    if (!slot) continue;
    const active = installingThis(status.id);
    slot.hidden = !active;
    if (!active) continue;
    const view = progressDisplay(state.latestRuntimeProgress);
    row.querySelector('[data-role="progress-label"]').textContent = view.label;
    row.querySelector('[data-role="progress-percent"]').textContent = view.percentText;
    const bar = row.querySelector('[data-role="progress-bar"]');
    bar.classList.toggle('is-indeterminate', view.fill === null);
    bar.style.width = `${view.fill === null ? 34 : view.fill}%`;
  }
}

// ---- Registration --------------------------------------------------------------------------------------

views.Runtimes = { render, afterRender: renderRuntimeProgress };
features.refreshRuntimeStatus = refreshRuntimeStatus;
// A frame-generation install from another view drops an outstanding status reply.
features.dropRuntimeStatusReply = () => {
  runtimes.seq += 1;
  runtimes.checking = false;
};
features.refreshRuntimeProgressRows = renderRuntimeProgress;
features.installRuntime = installRuntime;

actions['refresh-runtimes'] = () => refreshRuntimeStatus({ showErrors: true });
actions['copy-runtime-dir'] = async () => {
  const root = runtimeFolder(configuredPath('kelnExe'));
  if (!root) return;
  await writeClipboardText(root);
  showNotice('Copied runtime directory path.');
};
clickRoutes['data-runtime'] = (button) => {
  const kind = button.getAttribute('data-runtime') ?? '';
  if (kind === 'import') return installRuntime('import', button.getAttribute('data-package') ?? '');
  return installRuntime(kind);
};
clickRoutes['data-open-runtime-folder'] = (button) => openRuntimeFolder(button.getAttribute('data-open-runtime-folder') || null);
