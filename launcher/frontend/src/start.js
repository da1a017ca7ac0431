// Start-up of the page.

import { invoke } from './bridge.js';
import { subscribeEvents } from './events.js';
import { isPlainObject } from './format.js';
import { showError, showNotice } from './notice.js';
import { refreshPathStatus } from './path-status.js';
import { features, noop } from './registry.js';
import { attachRouting } from './routing.js';
import { reloadSettings } from './save.js';
import { renderShell } from './shell.js';
import { configuredPath, state } from './state.js';
import { refreshHero } from './status.js';
import { applyTheme } from './theme.js';
import { startTimers } from './timers.js';
import { reportFailure, renderView, switchView } from './views.js';
import { applyUiScale, refreshMaximizedState, watchWindowSize } from './window.js';

const SETUP_SEEN_KEY = 'sorvane.setupSeen';
const SILENT_UPDATE_CHECK_MS = 1200;

// Reads and sets the first-run marker; without storage the page counts as seen.
function takeSetupSeen() {
  let seen;
  try {
    seen = window.localStorage.getItem(SETUP_SEEN_KEY) === '1';
    window.localStorage.setItem(SETUP_SEEN_KEY, '1');
  } catch {
    seen = true;
  }
  return seen;
}

function onHardwareInfo(reply) {
  state.hardwareInfo = isPlainObject(reply) ? reply : {};
  if (state.currentView === 'Play') {
    features.renderFactsBar();
    features.renderQuickSettings();
    refreshHero();
  } else if (state.currentView === 'Settings' && state.settingsTab === 'upscaling') {
    features.renderSettingsTab();
  }
}

export async function startPage() {
  state.currentView = 'Play';
  renderShell();

  const reply = await invoke('bootstrap', {});
  state.bootstrapReply = isPlainObject(reply) ? reply : {};
  state.workingConfig = isPlainObject(state.bootstrapReply.config) ? state.bootstrapReply.config : {};
  for (const part of ['paths', 'launch', 'theme']) {
    if (!isPlainObject(state.workingConfig[part])) state.workingConfig[part] = {};
  }
  const definitions = Array.isArray(state.bootstrapReply.definitions) ? state.bootstrapReply.definitions : [];
  state.definitionsByKey = new Map(definitions.filter((d) => d && d.key).map((d) => [d.key, d]));

  await subscribeEvents();
  applyTheme(state.workingConfig.theme);
  attachRouting();
  renderView();

  refreshMaximizedState();
  applyUiScale();
  watchWindowSize();

  const notice = state.bootstrapReply.notice;
  if (typeof notice === 'string' && notice !== '') {
    showNotice(`${notice}\n${state.bootstrapReply.configPath ?? ''}`, true);
  }

  reportFailure(refreshPathStatus());
  reloadSettings();
  reportFailure(features.loadBindings());
  if (configuredPath('kelnExe') !== '') {
    Promise.resolve(features.refreshRuntimeStatus({ showErrors: false })).catch(noop);
  }

  features.redrawUpdate();
  setTimeout(() => {
    Promise.resolve(features.checkForUpdate(false)).catch(noop);
  }, SILENT_UPDATE_CHECK_MS);
  startTimers();

  if (takeSetupSeen()) reportFailure(features.runPcChecks());
  else switchView('Setup');

  onHardwareInfo(await invoke('hardware_info', {}));
}

export function bootPage() {
  startPage().catch(showError);
}
