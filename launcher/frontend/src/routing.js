// One delegated listener per event type routes clicks, changes and input to handlers
// by the data attributes of the controls; named actions go through dispatchAction.

import { appWindow, invoke } from './bridge.js';
import { byId } from './dom.js';
import { onShortcutKey } from './keyboard.js';
import { clearNotice, showError } from './notice.js';
import {
  CHANGE_ROUTE_ORDER, CLICK_ROUTE_ORDER, INPUT_ROUTE_ORDER, LEAVE_ROUTE_ORDER, actions, changeRoutes, clickRoutes,
  disclosureRoutes, dispatchAction, features, inputRoutes, leaveRoutes, runHandler,
} from './registry.js';
import { runIsActive, state } from './state.js';
import { openSettingsTab, switchView } from './views.js';
import { chooseUiScale, refreshMaximizedState } from './window.js';

function firstRoutedAttribute(el, order, routes) {
  for (const attr of order) {
    if (el.hasAttribute(attr) && typeof routes[attr] === 'function') return attr;
  }
  return null;
}

function onAppClick(event) {
  const target = event.target instanceof Element ? event.target : null;
  if (!target) return;
  if (target.closest('#drawer-backdrop')) {
    runHandler(features.setPaletteOpen, false);
    return;
  }
  const button = target.closest('button');
  if (!button || button.disabled) return;
  for (const attr of CLICK_ROUTE_ORDER) {
    if (!button.hasAttribute(attr)) continue;
    const handler = clickRoutes[attr];
    if (typeof handler === 'function') runHandler(handler, button, event);
    return;
  }
}

function onAppChange(event) {
  const el = event.target instanceof Element ? event.target : null;
  if (!el) return;
  const attr = firstRoutedAttribute(el, CHANGE_ROUTE_ORDER, changeRoutes);
  if (attr) runHandler(changeRoutes[attr], el, event);
}

function onAppInput(event) {
  const el = event.target instanceof Element ? event.target : null;
  if (!el) return;
  if (el.id === 'setting-search') {
    runHandler(features.onSettingSearch, el, event);
    return;
  }
  const attr = firstRoutedAttribute(el, INPUT_ROUTE_ORDER, inputRoutes);
  if (attr) runHandler(inputRoutes[attr], el, event);
}

function onAppLeave(event) {
  const el = event.target instanceof Element ? event.target : null;
  if (!el) return;
  const attr = firstRoutedAttribute(el, LEAVE_ROUTE_ORDER, leaveRoutes);
  if (attr) runHandler(leaveRoutes[attr], el, event);
}

// Keys, mouse buttons, the context menu and the wheel reach an active key capture first.
function onDocumentCapture(event) {
  if (!features.keyCaptureActive()) return false;
  try {
    return Boolean(features.handleCaptureEvent(event));
  } catch (error) {
    showError(error);
    return true;
  }
}

let routingAttached = false;

export function attachRouting() {
  if (routingAttached) return;
  routingAttached = true;
  const app = byId('app');
  app.addEventListener('click', onAppClick);
  app.addEventListener('change', onAppChange);
  app.addEventListener('input', onAppInput);
  app.addEventListener('focusout', onAppLeave);
  app.addEventListener('toggle', (event) => {
    const el = event.target instanceof Element ? event.target : null;
    if (!el) return;
    runHandler(disclosureRoutes[el.id] || features.onDisclosureToggle, el);
  }, true);
  document.addEventListener('keydown', (event) => {
    if (onDocumentCapture(event)) return;
    onShortcutKey(event);
  }, true);
  for (const type of ['mousedown', 'contextmenu', 'wheel']) {
    document.addEventListener(type, onDocumentCapture, { capture: true, passive: false });
  }
}

// The shell's own routes.
clickRoutes['data-ui-scale'] = (button) => chooseUiScale(button.getAttribute('data-ui-scale'));
clickRoutes['data-jump-settings'] = (button) => {
  features.endKeyCapture();
  openSettingsTab(button.getAttribute('data-jump-settings'));
};
clickRoutes['data-tab'] = (button) => {
  features.endKeyCapture();
  switchView(button.getAttribute('data-tab'));
};
clickRoutes['data-action'] = (button) => dispatchAction(button.getAttribute('data-action'), button);

// The shell's own actions.
actions['dismiss-notice'] = () => clearNotice();
actions['notice-open-setup'] = () => switchView('Setup');
actions['notice-open-graphics'] = () => openSettingsTab('graphics');
actions['rail-status'] = () => {
  const showConsole = runIsActive() || Boolean(state.runStatus && state.runStatus.failed);
  switchView(showConsole ? 'Console' : 'Play');
};
actions['win-min'] = () => appWindow.minimize();
actions['win-max'] = async () => {
  await appWindow.toggleMaximize();
  await refreshMaximizedState();
};
actions['win-close'] = () => appWindow.close();
actions['open-link'] = (button) => invoke('open_link', { name: button.getAttribute('data-link') ?? '' });
