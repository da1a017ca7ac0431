// Showing one of the six views in the pane.

import { byId } from './dom.js';
import { clearNotice, showError } from './notice.js';
import { features, views } from './registry.js';
import { reloadSettings } from './save.js';
import { VIEW_IDS, state } from './state.js';
import { refreshStatus } from './status.js';

export function renderView() {
  const id = state.currentView;
  const canvas = byId('canvas');
  if (canvas) canvas.classList.toggle('is-console', id === 'Console');
  const pane = byId('pane');
  if (pane) {
    pane.setAttribute('aria-labelledby', `tab-${id}`);
    pane.setAttribute('data-view', id);
    const view = views[id];
    pane.innerHTML = view ? view.render() || '' : '';
    if (view && view.afterRender) view.afterRender();
  }
  refreshStatus();
}

export function reportFailure(promise) {
  return Promise.resolve(promise).catch(showError);
}

export function switchView(id, focusTab = false) {
  if (!VIEW_IDS.includes(id)) return;
  if (id !== state.currentView) {
    state.currentView = id;
    if (state.notice && !state.notice.error) clearNotice();
    renderView();
    const canvas = byId('canvas');
    if (canvas) canvas.scrollTop = 0;
    switch (id) {
      case 'Settings':
      case 'Play':
        reloadSettings();
        break;
      case 'Runtimes':
        if (!state.installRunning) reportFailure(features.refreshRuntimeStatus({ showErrors: true }));
        break;
      case 'Setup':
        reportFailure(features.runPcChecks());
        break;
      case 'Mods':
        reportFailure(features.onModsShown());
        break;
      default:
        break;
    }
    const view = views[id];
    if (view && view.onShow) view.onShow();
  }
  if (focusTab) {
    const tab = byId(`tab-${id}`);
    if (tab) tab.focus();
  }
}

// Choose a settings tab and show the Settings view.
export function openSettingsTab(tab) {
  state.settingsTab = tab;
  if (state.currentView === 'Settings') renderView();
  else switchView('Settings');
}
