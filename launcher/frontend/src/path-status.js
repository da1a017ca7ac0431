// Checking the configured paths and the readiness flag that follows from them.

import { invoke } from './bridge.js';
import { PATH_FIELDS, REQUIRED_PATH_KEYS, pathStateFor } from './path-fields.js';
import { features } from './registry.js';
import { configuredPath, state } from './state.js';
import { refreshStatus } from './status.js';
import { renderView } from './views.js';

export async function refreshPathStatus() {
  const values = PATH_FIELDS.map((f) => configuredPath(f.key));
  const outcomes = await Promise.allSettled(
    PATH_FIELDS.map((f, i) => invoke('check_path', { key: f.key, path: values[i] })));
  if (PATH_FIELDS.some((f, i) => configuredPath(f.key) !== values[i])) return;

  const next = {};
  PATH_FIELDS.forEach((f, i) => {
    next[f.key] = pathStateFor(f, values[i], outcomes[i]);
  });
  state.pathStatus = next;
  const wasReady = state.ready;
  state.ready = REQUIRED_PATH_KEYS.every((key) => next[key].state === 'ok');

  if (state.currentView === 'Play') {
    if (state.ready !== wasReady || !state.ready) renderView();
    else features.renderFactsBar();
  } else if (state.currentView === 'Settings'
    && (state.settingsTab === 'game' || state.settingsTab === 'advanced')) {
    features.renderSettingsTab();
  }
  refreshStatus();
}
