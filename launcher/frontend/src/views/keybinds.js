// The Settings view's keybinds tab: the runtime's bindings.ini through load_bindings, save_bindings and
// reset_bindings, every change saved at once; a binding is changed by clicking its key pill and pressing
// the new key, mouse button or wheel direction. The four DualSense rows are launch options, saved with the
// launcher configuration like every other launch-option row.

import { invoke } from '../bridge.js';
import { byId } from '../dom.js';
import { deepCopy, errorText, escapeHtml, isPlainObject } from '../format.js';
import { icon } from '../icons.js';
import {
  ACTION_GROUPS, ACTIONS_BY_KEY, OPTION_CHOICES, SENSITIVITY_RANGES, committedSensitivity, keyDisplayLabel,
  keyNameFromKeyboard, keyNameFromMouse, listWithCapturedKey, listWithoutSlot, sliderReading,
} from '../keybinds-model.js';
import { showError, showNotice } from '../notice.js';
import { refreshPathStatus } from '../path-status.js';
import { actions, changeRoutes, clickRoutes, disclosureRoutes, features, inputRoutes, noop } from '../registry.js';
import { refreshSyncPill, save, showSavedFlash } from '../save.js';
import { rowMarkup, sectionMarkup } from '../settings-controls.js';
import { DUALSENSE_KEYS } from '../settings-options.js';
import { configuredPath, state } from '../state.js';

const SLIDER_SAVE_DELAY_MS = 180;

const kb = {
  bindings: null,
  path: '',
  exists: false,
  loadError: '',
  loading: false,
  loadSeq: 0,
  capture: null, // { action, slot (index, or null when adding) }
  lookOpen: false,
  saveTimer: null,
  focusAfterRender: null, // the id of the element that takes the focus after the next render
  swallowButton: null, // the mouse button just taken as a binding: the rest of its click is swallowed too
};

function commandArgs() {
  return { bindingsPath: configuredPath('bindings'), gameDir: configuredPath('gameDir') };
}

function tabShown() {
  return state.currentView === 'Settings' && state.settingsTab === 'keybinds';
}

function renderTab() {
  if (tabShown()) features.renderSettingsTab();
}

// Re-renders the tab and puts the focus back on the element that had it (found again by its id).
function renderKeepingFocus() {
  const focused = document.activeElement;
  if (!kb.focusAfterRender && focused && focused.id) kb.focusAfterRender = focused.id;
  renderTab();
}

function keysOf(actionKey) {
  const keys = kb.bindings && isPlainObject(kb.bindings.keys) ? kb.bindings.keys[actionKey] : null;
  return Array.isArray(keys) ? keys : [];
}

function acceptReply(reply) {
  const value = isPlainObject(reply) ? reply : {};
  kb.bindings = isPlainObject(value.bindings) ? value.bindings : {};
  if (!isPlainObject(kb.bindings.keys)) kb.bindings.keys = {};
  kb.path = typeof value.path === 'string' ? value.path : '';
  kb.exists = value.exists === true;
  kb.loadError = '';
}

// ---- Markup ------------------------------------------------------------------------------------------

const pillId = (actionKey, slot) => `kb-key-${actionKey}-${slot}`;
const addId = (actionKey) => `kb-add-${actionKey}`;

function captureBoxMarkup() {
  return '<span class="kb-capture" id="kb-capture-box" tabindex="-1" role="status">'
    + '<span class="kb-capture-text">Press key / mouse…</span>'
    + '<button type="button" class="kb-capture-btn" data-kb-bind-esc title="Bind Escape key">Esc</button>'
    + '<button type="button" class="kb-capture-btn" data-kb-cancel>Cancel</button>'
    + '</span>';
}

function pillMarkup(act, name, slot) {
  if (kb.capture && kb.capture.action === act.key && kb.capture.slot === slot) return captureBoxMarkup();
  const removeLabel = `Remove ${name} from ${act.label}`;
  return '<span class="kb-pill">'
    + `<button type="button" class="kb-key" id="${pillId(act.key, slot)}" data-kb-capture="${escapeHtml(act.key)}"`
    + ` data-kb-index="${slot}" title="${escapeHtml(`Click to rebind (${name})`)}">${escapeHtml(keyDisplayLabel(name))}</button>`
    + `<button type="button" class="kb-remove" data-kb-remove="${escapeHtml(act.key)}" data-kb-index="${slot}"`
    + ` title="${escapeHtml(removeLabel)}" aria-label="${escapeHtml(removeLabel)}">${icon('close')}</button>`
    + '</span>';
}

function actionRowMarkup(act) {
  const keys = keysOf(act.key);
  const pills = keys.map((name, slot) => pillMarkup(act, name, slot)).join('');
  const adding = kb.capture && kb.capture.action === act.key && kb.capture.slot === null;
  const add = adding
    ? captureBoxMarkup()
    : `<button type="button" class="kb-add" id="${addId(act.key)}" data-kb-capture="${escapeHtml(act.key)}">`
      + `${keys.length > 0 ? '+ Add' : '+ Bind'}</button>`;
  return `<div class="setting-row kb-action-row" data-kb-action="${escapeHtml(act.key)}">`
    + '<div class="setting-info">'
    + `<div class="setting-title"><span class="setting-label">${escapeHtml(act.label)}</span>`
    + `<span class="kb-pad">${escapeHtml(act.pad)}</span></div>`
    + `<p class="setting-desc">${escapeHtml(act.description)}</p></div>`
    + `<div class="setting-control kb-keys">${pills}${add}</div>`
    + '</div>';
}

function groupMarkup(group) {
  const rows = group.actions.map(actionRowMarkup).join('');
  if (!group.collapsible) return sectionMarkup(group.title, rows);
  return `<details id="kb-look-disclosure" class="settings-section kb-look-disclosure"${kb.lookOpen ? ' open' : ''}>`
    + `<summary class="kb-look-summary">${icon('chevron', 'disclosure-chevron')}`
    + `<span class="settings-section-title">${escapeHtml(group.title)}</span>`
    + `<span class="settings-section-sub">${escapeHtml(group.subtitle)}</span></summary>`
    + `<div class="settings-rows">${rows}</div></details>`;
}

function optionRow(label, description, control) {
  return '<div class="setting-row">'
    + `<div class="setting-info"><div class="setting-title"><span class="setting-label">${escapeHtml(label)}</span></div>`
    + `<p class="setting-desc">${escapeHtml(description)}</p></div>`
    + `<div class="setting-control">${control}</div></div>`;
}

function switchControl(field, label) {
  const checked = kb.bindings[field] === true;
  return `<label class="switch"><input type="checkbox" role="switch" id="kb-bool-${field}" data-kb-bool="${field}"`
    + ` aria-label="${escapeHtml(label)}"${checked ? ' checked' : ''}><span class="switch-track" aria-hidden="true"></span></label>`;
}

function sensitivityControl(field, label) {
  const { slider, number } = SENSITIVITY_RANGES[field];
  const value = Number(kb.bindings[field]);
  const reading = sliderReading(field, value);
  return '<span class="slider-field kb-sensitivity">'
    + `<input type="range" class="setting-slider" id="kb-range-${field}" data-kb-range="${field}"`
    + ` min="${slider.min}" max="${slider.max}" step="${slider.step}" value="${reading.position}"`
    + ` style="--fill: ${reading.fill}%" aria-label="${escapeHtml(label)}">`
    + `<input type="number" class="setting-number kb-number" id="kb-num-${field}" data-kb-num="${field}"`
    + ` min="${number.min}" max="${number.max}" step="${number.step}" value="${escapeHtml(Number.isFinite(value) ? value : '')}"`
    + ` aria-label="${escapeHtml(`${label} value`)}">`
    + '</span>';
}

const OPTION_ATTRIBUTES = { prompts: 'data-kb-prompts', vehicleAutoCenter: 'data-kb-autocenter', sprintMode: 'data-kb-sprint' };

function optionControl(field, label) {
  const attr = OPTION_ATTRIBUTES[field];
  const buttons = OPTION_CHOICES[field].map((c) => `<button type="button" class="seg-btn" id="kb-${field}-${c.value}"`
    + ` ${attr}="${c.value}" aria-pressed="${kb.bindings[field] === c.value}">${escapeHtml(c.label)}</button>`).join('');
  return `<div class="seg" role="group" aria-label="${escapeHtml(label)}">${buttons}</div>`;
}

function mouseSection() {
  const row = (label, description, control) => optionRow(label, description, control(label));
  const rows = row('Native 1:1 Mouse Aim', 'Hooks the game camera for raw 1:1 mouse input without stick acceleration.',
    (l) => switchControl('nativeAim', l))
    + row('1:1 Aim Sensitivity', 'Radians per mouse count when Native 1:1 Aim is enabled (default 0.0015).',
      (l) => sensitivityControl('aimSensitivity', l))
    + row('Stick Look Sensitivity', 'Fallback right-stick deflection per pixel when Native Aim is off or in weapon wheel (default 0.135).',
      (l) => sensitivityControl('sensitivity', l))
    + row('Invert Y-Axis', 'Swaps vertical up and down look direction for 1:1 mouse aim.', (l) => switchControl('invertY', l))
    + row('Menu & Map Mouse Cursor', 'Enables hover selection, left/right click, wheel scroll, and map dragging with the mouse.',
      (l) => switchControl('menuMouse', l))
    + row('On-Screen Button Prompts', 'Shows PC keyboard key caps matching your bindings.ini, PlayStation symbols, or Xbox icons (applies on next launch).',
      (l) => optionControl('prompts', l))
    + row('Native PC Actions', "Hooks GTA VI's native control system for H headlights, G quick-throw, X shoulder swap, Ctrl dive, RMB drive-by aim, and 0 ms minigame detection.",
      (l) => switchControl('nativeActions', l))
    + row('Scroll-Wheel Weapon Switch', 'Scroll wheel cycles weapons on foot and items inside the Weapon Wheel (Map zoom and Menus unaffected).',
      (l) => switchControl('wheelWeaponSwitch', l))
    + row('Per-Seat Keyboard Driving & Aircraft', 'W/S gas & brake, Space handbrake (cars) / boat jump (boats) / Auto Drive (Cinematic), Q/E aircraft yaw. F5 toggles off live.',
      (l) => switchControl('keyboardDriving', l))
    + row('Vehicle Camera Auto-Center', 'Auto holds the camera free for 1.5s after mouse motion (GTA V PC feel). F8 cycles live in-game.',
      (l) => optionControl('vehicleAutoCenter', l))
    + row('Sprint Mode', 'Only used if you bind an extra Auto-Sprint key (Shift already sprints on Classic via A).',
      (l) => optionControl('sprintMode', l));
  return sectionMarkup('Mouse, Aim & Sprint', rows);
}

function fileMarkup() {
  const path = kb.path || 'bindings.ini';
  const suffix = kb.exists ? '' : ' (will be created on edit)';
  return `<span class="kb-file selectable" id="kb-file" title="${escapeHtml(path)}">${icon('folder')}`
    + `<span class="kb-file-path">${escapeHtml(path)}</span>`
    + `${suffix ? `<span class="kb-file-note">${escapeHtml(suffix)}</span>` : ''}</span>`;
}

// A save's reply does not redraw the tab (the player may be mid-edit), only the file line.
function refreshFileLine() {
  const el = byId('kb-file');
  if (el) el.outerHTML = fileMarkup();
}

function toolbarMarkup() {
  return '<div class="kb-toolbar">'
    + fileMarkup()
    + '<span class="kb-hint">Click any binding to rebind with keyboard, mouse buttons (LMB–MB5), or scroll wheel. Esc cancels capture.</span>'
    + '<button type="button" class="btn sm" id="kb-reload" data-action="reload-bindings" title="Reload bindings.ini from disk">'
    + `${icon('refresh')}<span>Reload</span></button>`
    + '</div>';
}

const CALLOUT = '<div class="settings-callout kb-callout">'
  + `${icon('info', 'callout-icon')}<p class="callout-text"><b>In-game preset: Classic.</b> Make sure GTA VI's in-game`
  + ' controller scheme (<b>Pause → Settings → Controls</b>) is set to <b>Classic</b> so <b>Shift</b> sprints,'
  + ' <b>Ctrl</b> crouches, <b>Space</b> jumps, and PC key prompts match your bindings.</p></div>';

function keybindsTab() {
  if (!kb.bindings) {
    if (kb.loading) return '<p class="kb-status">Loading bindings.ini…</p>';
    return '<div class="kb-status kb-load-error">'
      + `<p class="kb-error-text">${escapeHtml(kb.loadError || 'Could not load bindings.ini.')}</p>`
      + '<button type="button" class="btn sm" id="kb-retry" data-action="reload-bindings">Retry</button></div>';
  }
  return toolbarMarkup()
    + CALLOUT
    + sectionMarkup('DualSense Controller', DUALSENSE_KEYS.map(rowMarkup).join(''))
    + mouseSection()
    + ACTION_GROUPS.map(groupMarkup).join('');
}

function afterTabRender(tab) {
  if (tab !== 'keybinds') return;
  if (!kb.bindings && !kb.loading && !kb.loadError) {
    loadBindings(false).catch(showError);
    return;
  }
  const id = kb.focusAfterRender;
  kb.focusAfterRender = null;
  const target = id ? byId(id) : null;
  if (target) target.focus({ preventScroll: true });
}

// ---- Loading and saving ------------------------------------------------------------------------------

export async function loadBindings(loud = false) {
  kb.loadSeq += 1;
  const seq = kb.loadSeq;
  kb.loading = true;
  kb.loadError = '';
  if (!kb.bindings) renderTab();
  try {
    const reply = await invoke('load_bindings', commandArgs());
    if (seq !== kb.loadSeq) return;
    acceptReply(reply);
    if (loud) showNotice('Reloaded bindings.ini from disk.');
  } catch (error) {
    if (seq !== kb.loadSeq) return;
    kb.loadError = errorText(error) || 'Could not load bindings.ini.';
    if (loud) showError(error);
  } finally {
    if (seq === kb.loadSeq) {
      kb.loading = false;
      renderTab();
    }
  }
}

// The bindings file follows the game folder and the bindings path: a change of either loads it anew.
export function discardAndReloadBindings() {
  kb.bindings = null;
  kb.path = '';
  kb.exists = false;
  kb.capture = null;
  return loadBindings(false);
}

function countSave(delta) {
  save.saveCount = Math.max(0, save.saveCount + delta);
  refreshSyncPill();
}

// The first file written is addressed by its own path from then on.
async function firstSavePathRule(reply) {
  const path = isPlainObject(reply) && typeof reply.path === 'string' ? reply.path : '';
  if (configuredPath('bindings') !== '' || path === '') return;
  state.workingConfig.paths.bindings = path;
  try {
    await invoke('save_config', { config: deepCopy(state.workingConfig) });
  } catch (error) {
    showError(error);
  }
  refreshPathStatus().catch(noop);
}

export async function saveBindings(label = 'Saved') {
  if (!kb.bindings) return;
  countSave(1);
  try {
    const reply = await invoke('save_bindings', { ...commandArgs(), bindings: kb.bindings });
    acceptReply(reply);
    refreshFileLine();
    await firstSavePathRule(reply);
    showSavedFlash(label);
  } catch (error) {
    showError(error);
  } finally {
    countSave(-1);
  }
}

function scheduleBindingsSave(label) {
  clearTimeout(kb.saveTimer);
  kb.saveTimer = setTimeout(() => {
    kb.saveTimer = null;
    saveBindings(label);
  }, SLIDER_SAVE_DELAY_MS);
}

export async function resetKeybinds() {
  endKeyCapture();
  countSave(1);
  try {
    const reply = await invoke('reset_bindings', commandArgs());
    acceptReply(reply);
    await firstSavePathRule(reply);
    renderTab();
    showSavedFlash('Keybinds reset');
  } catch (error) {
    showError(error);
  } finally {
    countSave(-1);
  }
}

// ---- Capture -----------------------------------------------------------------------------------------

export function endKeyCapture() {
  if (!kb.capture) return;
  kb.capture = null;
  renderTab();
}

function startCapture(actionKey, slot) {
  if (!kb.bindings || !ACTIONS_BY_KEY.has(actionKey)) return;
  kb.capture = { action: actionKey, slot };
  kb.focusAfterRender = 'kb-capture-box';
  renderTab();
}

// After a capture the focus goes back to the key the player just set (or to where the capture started).
function focusAfterCapture(actionKey, keys, name, slot) {
  const index = name === null ? -1 : keys.findIndex((k) => k.toLowerCase() === name.toLowerCase());
  if (index >= 0) kb.focusAfterRender = pillId(actionKey, index);
  else if (slot !== null && slot < keys.length) kb.focusAfterRender = pillId(actionKey, slot);
  else kb.focusAfterRender = addId(actionKey);
}

function cancelCapture() {
  if (!kb.capture) return;
  const { action: actionKey, slot } = kb.capture;
  kb.capture = null;
  focusAfterCapture(actionKey, keysOf(actionKey), null, slot);
  renderTab();
}

export function applyCapturedKey(name) {
  if (!kb.capture || !kb.bindings) return undefined;
  const { action: actionKey, slot } = kb.capture;
  kb.capture = null;
  const keys = listWithCapturedKey(keysOf(actionKey), name, slot);
  kb.bindings.keys[actionKey] = keys;
  focusAfterCapture(actionKey, keys, name, slot);
  renderTab();
  return saveBindings('Keybind saved');
}

function swallow(event) {
  event.preventDefault();
  event.stopPropagation();
}

// Every key press, mouse button and wheel turn goes to a running capture first.
function handleCaptureEvent(event) {
  if (!kb.capture) return false;
  switch (event.type) {
    case 'keydown': {
      swallow(event);
      if (event.key === 'Escape') {
        cancelCapture();
        return true;
      }
      const name = keyNameFromKeyboard(event);
      if (name) applyCapturedKey(name);
      return true;
    }
    case 'mousedown': {
      const target = event.target instanceof Element ? event.target : null;
      if (target && target.closest('[data-kb-bind-esc], [data-kb-cancel]')) return false;
      swallow(event);
      const name = keyNameFromMouse(event.button);
      if (name) {
        kb.swallowButton = event.button;
        applyCapturedKey(name);
      }
      return true;
    }
    case 'contextmenu':
      swallow(event);
      return true;
    case 'wheel': {
      if (!event.deltaY) return false;
      swallow(event);
      applyCapturedKey(event.deltaY < 0 ? 'WheelUp' : 'WheelDown');
      return true;
    }
    default:
      return false;
  }
}

// The release, click and context menu of a mouse button that was just taken as a binding, up to the next
// press. Registered before the page's routing, so a new press clears the mark before a capture sees it.
document.addEventListener('mousedown', () => {
  kb.swallowButton = null;
}, { capture: true });
for (const type of ['mouseup', 'click', 'auxclick', 'contextmenu']) {
  document.addEventListener(type, (event) => {
    if (kb.swallowButton !== null && event.button === kb.swallowButton) swallow(event);
  }, { capture: true });
}

// ---- Controls ----------------------------------------------------------------------------------------

const slotOf = (el) => (el.hasAttribute('data-kb-index') ? Number(el.getAttribute('data-kb-index')) : null);

clickRoutes['data-kb-capture'] = (button) => startCapture(button.getAttribute('data-kb-capture'), slotOf(button));
clickRoutes['data-kb-remove'] = (button) => {
  const actionKey = button.getAttribute('data-kb-remove');
  if (!kb.bindings || !ACTIONS_BY_KEY.has(actionKey)) return undefined;
  const slot = slotOf(button);
  const keys = listWithoutSlot(keysOf(actionKey), slot);
  kb.bindings.keys[actionKey] = keys;
  kb.focusAfterRender = slot < keys.length ? pillId(actionKey, slot) : addId(actionKey);
  renderTab();
  return saveBindings('Keybind removed');
};
clickRoutes['data-kb-bind-esc'] = () => applyCapturedKey('Esc');
clickRoutes['data-kb-cancel'] = () => cancelCapture();

function optionClick(field, label) {
  return (button) => {
    if (!kb.bindings) return undefined;
    kb.bindings[field] = button.getAttribute(OPTION_ATTRIBUTES[field]);
    renderKeepingFocus();
    return saveBindings(label);
  };
}
clickRoutes['data-kb-prompts'] = optionClick('prompts', 'Button prompts saved');
clickRoutes['data-kb-autocenter'] = optionClick('vehicleAutoCenter', 'Vehicle auto-center saved');
clickRoutes['data-kb-sprint'] = optionClick('sprintMode', 'Sprint mode saved');

changeRoutes['data-kb-bool'] = (el) => {
  if (!kb.bindings) return undefined;
  kb.bindings[el.getAttribute('data-kb-bool')] = el.checked;
  return saveBindings('Saved');
};

inputRoutes['data-kb-range'] = (el) => {
  const field = el.getAttribute('data-kb-range');
  const value = Number(el.value);
  if (!kb.bindings || !SENSITIVITY_RANGES[field] || !Number.isFinite(value) || !(value > 0)) return;
  kb.bindings[field] = value;
  el.style.setProperty('--fill', `${sliderReading(field, value).fill}%`);
  const number = byId(`kb-num-${field}`);
  if (number) number.value = String(value);
  scheduleBindingsSave('Sensitivity saved');
};

changeRoutes['data-kb-num'] = (el) => {
  const field = el.getAttribute('data-kb-num');
  if (!kb.bindings || !SENSITIVITY_RANGES[field]) return undefined;
  const value = committedSensitivity(field, el.value);
  if (value === null) {
    el.value = String(kb.bindings[field] ?? '');
    return undefined;
  }
  kb.bindings[field] = value;
  renderKeepingFocus();
  return saveBindings('Sensitivity saved');
};

disclosureRoutes['kb-look-disclosure'] = (details) => {
  kb.lookOpen = details.open;
};

actions['reload-bindings'] = () => {
  kb.capture = null;
  return loadBindings(true);
};

features.settingsKeybindsTab = keybindsTab;
features.afterSettingsTabRender = afterTabRender;
features.resetKeybindsTab = resetKeybinds;
features.loadBindings = loadBindings;
features.keyCaptureActive = () => kb.capture !== null;
features.handleCaptureEvent = handleCaptureEvent;
features.endKeyCapture = endKeyCapture;
