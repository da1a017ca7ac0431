// The status pill, its live chip, the hero texts and the shell's buttons.

import { byId, setHidden, setText } from './dom.js';
import { escapeHtml, formatElapsed } from './format.js';
import { icon } from './icons.js';
import { features } from './registry.js';
import { refreshSyncPill } from './save.js';
import { VIEW_TABLE, appVersion, configuredPath, runIsActive, state } from './state.js';

function runElapsedText() {
  const started = state.sessionTelemetry.startedAt;
  return started == null ? '00:00' : formatElapsed(Date.now() - started);
}

// The percentage of a shaders run from its status, or null when not known.
export function shaderStatusPercent(status) {
  if (!status) return null;
  const { done, total } = status;
  if (typeof done !== 'number' || typeof total !== 'number' || !(total > 0)) return null;
  return Math.round((Math.min(done, total) / total) * 100);
}

function statusPill() {
  const status = state.runStatus;
  if (state.runStopping) return { dot: 'warn', text: 'Stopping…' };
  if (runIsActive()) {
    if (status.kind === 'play') return { dot: 'live', text: `Running · ${runElapsedText()}` };
    if (status.kind === 'shaders') {
      const p = shaderStatusPercent(status);
      return { dot: 'live', text: p == null ? 'Shaders' : `Shaders · ${p}%` };
    }
    return { dot: 'live', text: 'NV Profile…' };
  }
  if (state.runStarting) return { dot: 'live', text: 'Starting…' };
  if (state.updateInstalling) return { dot: 'live', text: 'Updating…' };
  if (state.installRunning) return { dot: 'live', text: 'Installing…' };
  if (status && status.failed) return { dot: 'danger', text: 'Last run failed' };
  if (state.ready) return { dot: 'ok', text: 'Ready to play' };
  return { dot: 'warn', text: 'Setup required' };
}

// The live chip's text, or null while it is hidden.
function liveChipText() {
  const status = state.runStatus;
  if (runIsActive()) {
    if (status.kind === 'play') {
      const fps = state.sessionTelemetry.fps;
      const rate = typeof fps === 'number' && Number.isFinite(fps) ? ` · ${Math.round(fps)} FPS` : '';
      return `Running ${runElapsedText()}${rate}`;
    }
    if (status.kind === 'shaders') {
      const p = shaderStatusPercent(status);
      return p == null ? 'Shaders' : `Shaders ${p}%`;
    }
    return 'NV Profile…';
  }
  if (state.installRunning) {
    const message = state.latestRuntimeProgress && state.latestRuntimeProgress.message;
    return message ? `Installing · ${message}` : 'Installing runtimes…';
  }
  return null;
}

export function refreshLiveChip() {
  const chip = byId('topbar-live-chip');
  if (!chip) return;
  const text = liveChipText();
  chip.hidden = text == null;
  setText('topbar-live-label', text ?? '');
  setHidden(byId('rail-status-dot'), text != null);
  setHidden(byId('rail-status-text'), text != null);
}

function refreshStatusPill() {
  const pill = statusPill();
  const dot = byId('rail-status-dot');
  if (dot) dot.className = `status-dot ${pill.dot}`;
  setText('rail-status-text', pill.text);
  refreshLiveChip();
}

function heroTitleMarkup() {
  switch (state.currentView) {
    case 'Setup':
      return 'PC <b>Setup</b>';
    case 'Play': {
      if (runIsActive() && state.runStatus.kind === 'play') return 'Playing <b>GTA VI</b>';
      if (runIsActive() && state.runStatus.kind === 'shaders') return 'Preparing <b>shaders</b>';
      return state.ready ? 'Ready to <b>play</b>' : 'Set up <b>SORVANE</b>';
    }
    default:
      return escapeHtml(state.currentView);
  }
}

function heroMetaText() {
  switch (state.currentView) {
    case 'Play':
      return state.ready
        ? `SORVANE v${appVersion()} · Quick settings save automatically and apply when the game starts.`
        : 'Two steps: point SORVANE at the game and at sorvane.exe. Everything else is set up for you.';
    case 'Setup':
      return 'Checks your PC for the usual causes of crashes and low FPS, and fixes them in one click.';
    case 'Settings':
      return 'Synced with settings.ini and the launcher config. Changes save automatically and apply the next time the game starts.';
    case 'Runtimes': {
      if (!state.runtimeStatusesKnown) return 'Signed runtimes & MFG-Unlocker';
      const verified = state.runtimeStatuses.filter((s) => s.status === 'Verified').length;
      return `${verified} / ${state.runtimeStatuses.length} verified · SHA-256`;
    }
    case 'Mods':
      return 'Add, order and switch off the mods loaded with the game.';
    case 'Console':
      return `${features.logCount().toLocaleString()} lines captured`;
    default:
      return '';
  }
}

export function refreshHero() {
  const title = byId('topbar-title');
  const markup = heroTitleMarkup();
  if (title && title.innerHTML !== markup) title.innerHTML = markup;
  setText('topbar-meta', heroMetaText());
}

// The Play button in the hero.
function refreshPlayButton() {
  const button = byId('topbar-launch');
  if (!button) return;
  const active = runIsActive();
  const kind = active ? state.runStatus.kind : null;
  let label;
  if (active && state.runStopping) label = kind === 'play' ? 'Stopping…' : 'Canceling…';
  else if (active) label = kind === 'play' ? 'Stop' : 'Cancel';
  else label = state.runStarting ? 'Starting…' : 'Play';
  const iconName = active ? 'stop' : 'play';
  const markup = `${icon(iconName)}<span class="hero-play-label">${escapeHtml(label)}</span>`;
  if (button.innerHTML !== markup) button.innerHTML = markup;
  button.classList.toggle('is-running', active);
  const notReady = !active && !state.ready;
  button.disabled = state.runStopping || state.runStarting || state.installRunning
    || state.updateInstalling || notReady;
  if (notReady) button.title = 'Finish setup on the Play page first';
  else button.removeAttribute('title');
}

function refreshTabs() {
  const frame = byId('app-frame');
  if (frame) frame.setAttribute('data-tab', state.currentView);
  for (const view of VIEW_TABLE) {
    const tab = byId(`tab-${view.id}`);
    if (!tab) continue;
    const selected = view.id === state.currentView;
    tab.setAttribute('aria-selected', String(selected));
    tab.tabIndex = selected ? 0 : -1;
  }
}

function refreshRuntimesBadge() {
  const badge = byId('nav-badge-runtimes');
  if (!badge) return;
  const missing = state.runtimeStatuses.filter((s) => s.status !== 'Verified').length;
  const show = state.runtimeStatusesKnown && state.runtimeStatuses.length > 0 && missing > 0;
  badge.hidden = !show;
  badge.textContent = String(show ? missing : 0);
}

function refreshProcessButtons() {
  const busy = state.runStarting || runIsActive() || state.installRunning || state.updateInstalling;
  const noRuntime = configuredPath('kelnExe') === '';
  const app = byId('app');
  if (!app) return;
  for (const button of app.querySelectorAll('button[data-process], button[data-action="install-dlss-fg"]')) {
    button.disabled = busy || noRuntime;
  }
  for (const button of app.querySelectorAll('button[data-runtime]')) {
    button.disabled = busy || button.getAttribute('data-unavailable') === 'true';
  }
}

export function refreshStatus() {
  refreshTabs();
  refreshRuntimesBadge();
  setHidden(byId('nav-dot-console'), !runIsActive());
  refreshStatusPill();
  refreshHero();
  features.refreshThemeIndicators();
  refreshPlayButton();
  features.refreshLivePanel();
  features.refreshShaderDrawer();
  refreshSyncPill();
  features.redrawUpdate();
  refreshProcessButtons();
}
