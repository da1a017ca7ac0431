// Timers that run for the life of the page.

import { features } from './registry.js';
import { reloadSettings } from './save.js';
import { runIsActive, state } from './state.js';
import { refreshLiveChip } from './status.js';

const SETTINGS_POLL_MS = 2500;
const RUN_TICK_MS = 1000;

export function startTimers() {
  setInterval(() => {
    if (document.visibilityState !== 'visible') return;
    if (state.currentView === 'Play' || state.currentView === 'Settings') reloadSettings();
  }, SETTINGS_POLL_MS);
  window.addEventListener('focus', () => {
    reloadSettings();
  });
  setInterval(() => {
    if (!runIsActive() || state.sessionTelemetry.startedAt == null) return;
    refreshLiveChip();
    features.refreshLivePanel();
    features.refreshShaderDrawer();
  }, RUN_TICK_MS);
}
