// The launcher's four events. The run and update views refine these through `features`.

import { listen } from './bridge.js';
import { isPlainObject } from './format.js';
import { showNotice } from './notice.js';
import { features } from './registry.js';
import { reloadSettings } from './save.js';
import { runIsActive, state } from './state.js';
import { refreshLiveChip, refreshStatus } from './status.js';

// A delivery is either the payload itself or an {event, payload} record.
export function eventPayload(delivery) {
  if (isPlainObject(delivery) && 'payload' in delivery && 'event' in delivery) return delivery.payload;
  return delivery;
}

function onProcessStatus(payload) {
  if (!isPlainObject(payload)) return;
  const wasActive = runIsActive();
  state.runStatus = payload;
  if (payload.active && !wasActive) features.resetTelemetry(payload.kind);
  if (!payload.active) {
    state.runStopping = false;
    state.sessionTelemetry.startedAt = null;
    const message = typeof payload.message === 'string' ? payload.message : '';
    if (payload.failed && message && typeof features.crashNotice === 'function') {
      const notice = features.crashNotice(message);
      showNotice(notice.text, true, notice.actions);
    } else {
      showNotice(message, Boolean(payload.failed));
    }
    if (payload.kind === 'play') reloadSettings();
  }
  refreshStatus();
}

function onProcessLog(lines) {
  features.onProcessLog(Array.isArray(lines) ? lines : []);
}

function onRuntimeProgress(payload) {
  state.latestRuntimeProgress = isPlainObject(payload) ? payload : null;
  refreshLiveChip();
  if (state.currentView === 'Runtimes') features.refreshRuntimeProgressRows();
}

function onUpdateProgress(payload) {
  state.latestUpdateProgress = isPlainObject(payload) ? payload : null;
  features.redrawUpdate();
}

export function subscribeEvents() {
  return Promise.all([
    listen('process-status', (event) => onProcessStatus(eventPayload(event))),
    listen('process-log', (event) => onProcessLog(eventPayload(event))),
    listen('runtime-progress', (event) => onRuntimeProgress(eventPayload(event))),
    listen('update-progress', (event) => onUpdateProgress(eventPayload(event))),
  ]);
}
