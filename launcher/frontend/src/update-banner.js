// The launcher's own updates on the page: the version button in the top bar, the silent check shortly
// after start, the banner that offers an available update and then follows its installation, and the
// guards that keep an update from starting during a run or a runtime installation.

import { invoke } from './bridge.js';
import { byId } from './dom.js';
import { escapeHtml, formatBytes } from './format.js';
import { showError, showNotice } from './notice.js';
import { actions, features } from './registry.js';
import { APP_VERSION_FALLBACK, appVersion, configuredPath, runIsActive, state } from './state.js';
import { refreshStatus } from './status.js';

// state.updateInstalling and state.latestUpdateProgress live in the shared state: the status pill and
// the run buttons read them.
export const update = {
  info: null,
  checking: false,
  dismissed: false,
};

function currentAppVersion() {
  return appVersion() || APP_VERSION_FALLBACK;
}

function updateAvailable() {
  return Boolean(update.info && update.info.updateAvailable);
}

function text(value) {
  return value === undefined || value === null ? '' : String(value);
}

function redrawVersionButton() {
  const button = byId('rail-update-btn');
  if (!button) return;
  button.disabled = update.checking || state.updateInstalling;
  button.classList.toggle('has-update', updateAvailable());
  const version = currentAppVersion();
  let markup;
  let title;
  if (state.updateInstalling) {
    markup = '<span class="status-dot live" aria-hidden="true"></span>Updating…';
    title = 'Check for SORVANE updates';
  } else if (update.checking) {
    markup = `v${escapeHtml(version)}<span class="ver-busy">…</span>`;
    title = 'Check for SORVANE updates';
  } else if (updateAvailable()) {
    const latest = text(update.info.latestVersion);
    markup = `<span class="status-dot live" aria-hidden="true"></span>Update v${escapeHtml(latest)}`;
    title = `SORVANE v${latest} is available — click to install`;
  } else {
    markup = `v${escapeHtml(version)}`;
    title = `SORVANE v${version} — click to check for updates`;
  }
  if (button.innerHTML !== markup) button.innerHTML = markup;
  button.title = title;
}

// The banner's inner markup, or null while it is hidden.
export function bannerMarkup() {
  if (state.updateInstalling) {
    const progress = state.latestUpdateProgress || {};
    const bytes = Number(progress.bytes) || 0;
    const total = typeof progress.total === 'number' ? progress.total : null;
    const known = total !== null && total > 0;
    const percent = known ? Math.min(100, Math.round((bytes / total) * 100)) : 0;
    let detail = '';
    if (progress.stage === 'downloading') {
      if (known) detail = `${formatBytes(bytes)} / ${formatBytes(total)} (${percent}%)`;
      else if (bytes > 0) detail = formatBytes(bytes);
    }
    const track = known
      ? `<div class="update-track" role="progressbar" aria-label="Update progress" aria-valuemin="0" aria-valuemax="100" aria-valuenow="${percent}"><div class="update-fill" style="width: ${percent}%"></div></div>`
      : '<div class="update-track indeterminate" role="progressbar" aria-label="Update progress"><div class="update-fill"></div></div>';
    return '<div class="update-body">'
      + `<strong class="update-title">${escapeHtml(text(progress.message) || 'Preparing update…')}</strong>`
      + (detail ? `<small class="update-detail">${escapeHtml(detail)}</small>` : '')
      + `${track}</div>`;
  }
  if (!updateAvailable() || update.dismissed) return null;
  const info = update.info;
  const size = Number(info.assetSize) ? ` · ${formatBytes(info.assetSize)}` : '';
  const source = text(info.source) || 'GitHub';
  const blocked = state.runStarting || runIsActive() || state.installRunning;
  return '<div class="update-body">'
    + `<strong class="update-title">SORVANE v${escapeHtml(text(info.latestVersion))} is available</strong>`
    + `<small class="update-detail">${escapeHtml(`Installed v${text(info.currentVersion)}${size} · Verified with SHA-256 from ${source}`)}</small>`
    + '</div><div class="update-actions">'
    + '<button type="button" class="btn sm" data-action="dismiss-update">Later</button>'
    + `<button type="button" class="btn sm primary" data-action="install-update"${blocked ? ' disabled' : ''}>Update &amp; Restart</button>`
    + '</div>';
}

function redrawBanner() {
  const banner = byId('update-banner');
  if (!banner) return;
  const markup = bannerMarkup();
  banner.hidden = markup === null;
  banner.classList.toggle('is-installing', state.updateInstalling);
  const inner = markup ?? '';
  if (banner.innerHTML !== inner) banner.innerHTML = inner;
}

export function redrawUpdate() {
  redrawVersionButton();
  redrawBanner();
}

export async function checkForUpdate(manual) {
  if (update.checking || state.updateInstalling) return;
  if (manual && updateAvailable() && update.dismissed) {
    update.dismissed = false;
    redrawUpdate();
    return;
  }
  update.checking = true;
  redrawUpdate();
  try {
    const reply = await invoke('check_update', {});
    update.info = reply && typeof reply === 'object' ? reply : null;
    if (updateAvailable()) update.dismissed = false;
    else if (manual) showNotice(`SORVANE v${text(update.info && update.info.currentVersion)} is up to date.`);
  } catch (error) {
    if (manual) showError(error);
  } finally {
    update.checking = false;
    redrawUpdate();
  }
}

export async function installUpdate() {
  if (state.updateInstalling) return;
  if (state.runStarting || runIsActive()) {
    showNotice('Stop SORVANE before installing an update.', true);
    return;
  }
  if (state.installRunning) {
    showNotice('Wait for runtime installation to finish before updating.', true);
    return;
  }
  state.updateInstalling = true;
  update.dismissed = false;
  state.latestUpdateProgress = { stage: 'checking', message: 'Starting update…', bytes: 0, total: null };
  refreshStatus();
  try {
    // On success the launcher starts its new version and ends, taking the page with it.
    await invoke('install_update', { kelnExe: configuredPath('kelnExe') });
  } catch (error) {
    state.updateInstalling = false;
    state.latestUpdateProgress = null;
    showError(error);
    refreshStatus();
  }
}

features.redrawUpdate = redrawUpdate;
features.checkForUpdate = checkForUpdate;
actions['check-update'] = () => checkForUpdate(true);
actions['install-update'] = () => installUpdate();
actions['dismiss-update'] = () => {
  update.dismissed = true;
  redrawUpdate();
};
