// The option rows and their controls: one row per option key, built from the bootstrap definitions
// (settings.ini options) or the page's launch-option table, with the value, the modified mark, the revert
// button, the availability rules and the control's own events. The Settings view, the Play view's quick
// settings, PC Setup and the key bindings tab use the same markup and handlers.

import { byId } from './dom.js';
import { choiceLabel, deepCopy, escapeHtml } from './format.js';
import { isIntelGpu, isNvidiaOrUnknownGpu } from './gpu.js';
import { icon } from './icons.js';
import { clearNotice, showNotice } from './notice.js';
import { changeRoutes, clickRoutes, features, inputRoutes, leaveRoutes, noop } from './registry.js';
import { runtimeReadiness } from './runtime-readiness.js';
import {
  flushSettings, focusKeepingRerender, save, saveConfigSnapshot, setLaunchOption, setSettingValue, settingValue,
  upscalerModeChoices,
} from './save.js';
import {
  AUTO_OFF_ON, DESCRIPTION_OVERRIDES, LAUNCH_OPTIONS_BY_KEY, SEGMENTED_SETTINGS, SLIDER_KEYS, availabilityFor,
  frameGenerationButtons, segmentPressed, slider, sliderValueAt,
} from './settings-options.js';
import { gpuName, state } from './state.js';

const SLIDER_DELAY_MS = 180;

export function optionAvailability(key) {
  return availabilityFor(key, settingValue);
}

export function frameGenerationChoices() {
  return frameGenerationButtons(settingValue('frame_generator'), isIntelGpu(gpuName()));
}

export function currentRuntimeReadiness() {
  return runtimeReadiness(state.runtimeStatuses, state.runtimeStatusesKnown);
}

export function defaultLaunch() {
  const reply = state.bootstrapReply;
  return (reply && reply.defaultLaunch) || {};
}

export function launchValue(key) {
  const launch = state.workingConfig && state.workingConfig.launch;
  const value = launch ? launch[key] : undefined;
  return value === undefined ? null : value;
}

function launchModified(key) {
  const reference = defaultLaunch()[key];
  return JSON.stringify(launchValue(key)) !== JSON.stringify(reference === undefined ? null : reference);
}

export function launchOptionLabel(key) {
  if (key === 'resolution') return 'Resolution';
  const descriptor = LAUNCH_OPTIONS_BY_KEY.get(key);
  return descriptor ? descriptor.label : key;
}

features.launchOptionDescriptor = (key) => LAUNCH_OPTIONS_BY_KEY.get(key) || null;

// ---- Controls ----------------------------------------------------------------------------------------

// buttons: [{value, label, lit?, disabled?, title?}]
export function segmentedMarkup({ kind, key, buttons, value, disabled = false, label = '' }) {
  const items = buttons.map((b) => {
    const pressed = kind === 'option' ? b.value === String(value) : segmentPressed(b, value);
    const title = b.title ? ` title="${escapeHtml(b.title)}"` : '';
    const off = disabled || b.disabled ? ' disabled' : '';
    return `<button type="button" class="seg-btn" data-seg-kind="${kind}" data-seg-key="${escapeHtml(key)}"`
      + ` data-seg-value="${escapeHtml(b.value)}" aria-pressed="${pressed}"${title}${off}>${escapeHtml(b.label)}</button>`;
  }).join('');
  return `<div class="seg" role="group" aria-label="${escapeHtml(label)}">${items}</div>`;
}

// entries: [{value, label}]
export function selectMarkup({ attr, key, id, entries, selected, disabled, label }) {
  const options = entries.map((e) => `<option value="${escapeHtml(e.value)}"${e.value === selected ? ' selected' : ''}>`
    + `${escapeHtml(e.label)}</option>`).join('');
  return `<select class="setting-select" id="${escapeHtml(id)}" ${attr}="${escapeHtml(key)}" aria-label="${escapeHtml(label)}"`
    + `${disabled ? ' disabled' : ''}>${options}</select>`;
}

function switchMarkup(key, checked, disabled, label) {
  return `<label class="switch"><input type="checkbox" role="switch" id="option-${escapeHtml(key)}" data-option="${escapeHtml(key)}"`
    + ` aria-label="${escapeHtml(label)}"${checked ? ' checked' : ''}${disabled ? ' disabled' : ''}>`
    + '<span class="switch-track" aria-hidden="true"></span></label>';
}

function numberMarkup(descriptor, value, disabled) {
  const min = descriptor.min !== undefined ? ` min="${descriptor.min}"` : '';
  const step = descriptor.control === 'integer' ? '1' : 'any';
  const shown = value === null || value === undefined ? '' : String(value);
  const unit = descriptor.unit ? `<span class="number-unit">${escapeHtml(descriptor.unit)}</span>` : '';
  return `<span class="number-field"><input type="number" class="setting-number" id="option-${escapeHtml(descriptor.key)}"`
    + ` data-option="${escapeHtml(descriptor.key)}" aria-label="${escapeHtml(descriptor.label)}"${min} step="${step}"`
    + ` placeholder="${escapeHtml(descriptor.placeholder || '')}" value="${escapeHtml(shown)}"${disabled ? ' disabled' : ''}>`
    + `${unit}</span>`;
}

function sliderMarkup(key, value, disabled, label) {
  const reading = slider(key, value);
  const cls = reading.isDefault ? ' is-default' : '';
  return `<span class="slider-field"><input type="range" class="setting-slider${cls}" id="slider-${escapeHtml(key)}"`
    + ` data-slider="${escapeHtml(key)}" min="0" max="${reading.last}" step="1" value="${reading.position}"`
    + ` style="--fill: ${reading.fill}%" aria-label="${escapeHtml(label)}" aria-valuetext="${escapeHtml(reading.text)}"`
    + `${disabled ? ' disabled' : ''}>`
    + `<span class="slider-readout${cls}" id="slider-readout-${escapeHtml(key)}">${escapeHtml(reading.text)}</span></span>`;
}

// ---- Rows --------------------------------------------------------------------------------------------

function rowShell({ key, label, description, modified, disabled, revertKind, control }) {
  const cls = `setting-row${modified ? ' is-modified' : ''}${disabled ? ' is-dimmed' : ''}`;
  const revertTitle = `Reset ${label}`;
  return `<div class="${cls}" data-row-key="${escapeHtml(key)}">`
    + '<div class="setting-info">'
    + `<div class="setting-title"><span class="setting-label">${escapeHtml(label)}</span>`
    + '<span class="modified-dot" title="Modified from default" aria-hidden="true"></span></div>'
    + `<p class="setting-desc">${escapeHtml(description)}</p>`
    + '</div>'
    + '<div class="setting-control">'
    + `<button type="button" class="revert-btn" data-revert-kind="${revertKind}" data-revert-key="${escapeHtml(key)}"`
    + ` title="${escapeHtml(revertTitle)}" aria-label="${escapeHtml(revertTitle)}"${disabled ? ' disabled' : ''}>${icon('revert')}</button>`
    + `${control}</div></div>`;
}

function isOffOn(choices) {
  return Array.isArray(choices) && choices.length === 2 && choices[0] === 'off' && choices[1] === 'on';
}

function resolutionControl(def, disabled) {
  const entries = [{ value: 'default', label: 'Auto (Desktop)' },
    ...(def.choices || []).map((c) => ({ value: c, label: choiceLabel(c) }))];
  const value = launchValue('resolution');
  return selectMarkup({
    attr: 'data-option', key: 'resolution', id: 'option-resolution', entries,
    selected: value === null ? 'default' : String(value), disabled, label: def.label || 'Resolution',
  });
}

// The description a settings.ini row shows.
export function settingDescription(def, availability = optionAvailability(def.key)) {
  if (availability.disabled && availability.hint) return availability.hint;
  if (Object.prototype.hasOwnProperty.call(DESCRIPTION_OVERRIDES, def.key)) return DESCRIPTION_OVERRIDES[def.key];
  return def.description || '';
}

function settingControl(def, value, disabled) {
  const key = def.key;
  const label = def.label || key;
  if (SLIDER_KEYS.includes(key)) return sliderMarkup(key, value, disabled, label);
  if (key === 'frame_generation') {
    return segmentedMarkup({ kind: 'setting', key, buttons: frameGenerationChoices(), value, disabled, label });
  }
  if (SEGMENTED_SETTINGS[key]) {
    return segmentedMarkup({ kind: 'setting', key, buttons: SEGMENTED_SETTINGS[key], value, disabled, label });
  }
  if (isOffOn(def.choices)) return segmentedMarkup({ kind: 'setting', key, buttons: AUTO_OFF_ON, value, disabled, label });
  const choices = key === 'upscaler_mode' ? upscalerModeChoices(def.choices) : (def.choices || []);
  const auto = def.defaultDetail ? `Auto (${choiceLabel(def.defaultDetail)})` : 'Auto';
  const entries = [{ value: 'default', label: auto }, ...choices.map((c) => ({ value: c, label: choiceLabel(c) }))];
  return selectMarkup({ attr: 'data-setting', key, id: `setting-${key}`, entries, selected: value, disabled, label });
}

export function settingRowMarkup(def) {
  const key = def.key;
  const availability = optionAvailability(key);
  const disabled = availability.disabled;
  const label = def.label || key;
  if (def.launchOnly) {
    return rowShell({
      key, label, description: settingDescription(def, availability), modified: launchModified(key), disabled,
      revertKind: 'option', control: resolutionControl(def, disabled),
    });
  }
  const value = settingValue(key);
  return rowShell({
    key, label, description: settingDescription(def, availability), modified: value !== 'default', disabled,
    revertKind: 'setting', control: settingControl(def, value, disabled),
  });
}

// The description a launch-option row shows, and whether it offers the frame-generation install.
function launchDescription(descriptor, availability) {
  if (availability.disabled && availability.hint) return { text: availability.hint, install: false };
  if (descriptor.key === 'asyncCompute' && launchValue('asyncCompute') === true && Number(launchValue('subrenderWorkers')) > 5) {
    return {
      text: 'Inactive with the selected worker count. Select Auto or 5 in Subrender Workers to enable game async compute.',
      install: false,
    };
  }
  if (descriptor.key === 'useMfgUnlocker') {
    const readiness = currentRuntimeReadiness();
    if (readiness.checked) {
      if (readiness.streamline && readiness.mfg) {
        return { text: 'MFG-Unlocker v1.7.3 verified — unlocks native DLSS Frame Gen (2×–4×) on RTX 20/30/40.', install: false };
      }
      return { text: 'Requires NVIDIA Streamline + MFG-Unlocker runtimes to unlock DLSS Frame Gen on RTX 20/30/40.', install: true };
    }
  }
  return { text: descriptor.description, install: false };
}

export function launchDescriptionText(descriptor) {
  return launchDescription(descriptor, optionAvailability(descriptor.key)).text;
}

function launchControl(descriptor, value, disabled) {
  const { key, label } = descriptor;
  switch (descriptor.control) {
    case 'segmented':
      return segmentedMarkup({ kind: 'option', key, buttons: descriptor.choices, value, disabled, label });
    case 'select': {
      const selected = value === null ? '' : String(value);
      return selectMarkup({ attr: 'data-option', key, id: `option-${key}`, entries: descriptor.choices, selected, disabled, label });
    }
    case 'toggle':
      return switchMarkup(key, value === true, disabled, label);
    case 'decimal':
    case 'integer':
      return numberMarkup(descriptor, value, disabled);
    default:
      return '';
  }
}

export function launchRowMarkup(descriptor) {
  // The custom DLL is a path row, edited like the configured paths.
  if (descriptor.control === 'dll') return features.pathRowMarkup(descriptor.key) || '';
  const key = descriptor.key;
  const availability = optionAvailability(key);
  const disabled = availability.disabled;
  const { text, install } = launchDescription(descriptor, availability);
  const installButton = install
    ? '<button type="button" class="btn sm primary" data-action="install-dlss-fg">Install</button>'
    : '';
  return rowShell({
    key, label: descriptor.label, description: text, modified: launchModified(key), disabled, revertKind: 'option',
    control: installButton + launchControl(descriptor, launchValue(key), disabled),
  });
}

// The row of an option key: a settings.ini definition first, then a launch option; '' for neither.
export function rowMarkup(key) {
  const def = state.definitionsByKey.get(key);
  if (def) return settingRowMarkup(def);
  const descriptor = LAUNCH_OPTIONS_BY_KEY.get(key);
  return descriptor ? launchRowMarkup(descriptor) : '';
}

// A titled group of rows; '' when it holds none.
export function sectionMarkup(title, rows, { id = '', subtitle = '' } = {}) {
  if (!rows) return '';
  const idAttr = id ? ` id="${escapeHtml(id)}"` : '';
  const head = title
    ? `<div class="settings-section-head"><h2 class="settings-section-title">${escapeHtml(title)}</h2>`
      + `${subtitle ? `<span class="settings-section-sub">${escapeHtml(subtitle)}</span>` : ''}</div>`
    : '';
  return `<section class="settings-section"${idAttr}>${head}<div class="settings-rows">${rows}</div></section>`;
}

// ---- Events ------------------------------------------------------------------------------------------

function changeSetting(key, value) {
  const saved = setSettingValue(key, value);
  focusKeepingRerender();
  return saved;
}

clickRoutes['data-seg-kind'] = (button) => {
  const key = button.getAttribute('data-seg-key');
  const value = button.getAttribute('data-seg-value');
  if (button.getAttribute('data-seg-kind') === 'option') return setLaunchOption(key, value);
  return changeSetting(key, value);
};

clickRoutes['data-revert-kind'] = (button) => {
  const key = button.getAttribute('data-revert-key');
  if (button.getAttribute('data-revert-kind') === 'setting') return changeSetting(key, 'default');
  if (key === 'mfgUnlocker') return features.editPath('mfgUnlocker', '');
  const reference = defaultLaunch()[key];
  return setLaunchOption(key, reference === undefined ? null : deepCopy(reference));
};

changeRoutes['data-setting'] = (el) => changeSetting(el.getAttribute('data-setting'), el.value);

const invalidNumberText = (label) => `Enter a valid number for ${label}.`;

function invalidNumber(label) {
  showNotice(invalidNumberText(label), true);
}

// A launch-option control changed: a value the control cannot stand for changes nothing.
changeRoutes['data-option'] = (el) => {
  const key = el.getAttribute('data-option');
  const descriptor = LAUNCH_OPTIONS_BY_KEY.get(key);
  const label = launchOptionLabel(key);
  if (el.type === 'number') {
    // Text the browser cannot read as a number (such as 1e400) leaves the field's value empty, which
    // would otherwise read as "cleared".
    if (el.validity.badInput) return invalidNumber(label);
    if (!el.checkValidity()) {
      el.reportValidity();
      return undefined;
    }
    const text = el.value.trim();
    if (text === '') return setLaunchOption(key, null);
    const number = Number(text);
    const integer = descriptor && descriptor.control === 'integer';
    if (!Number.isFinite(number) || (integer && !Number.isSafeInteger(number))) return invalidNumber(label);
    return setLaunchOption(key, number);
  }
  if (typeof el.checkValidity === 'function' && !el.checkValidity()) {
    el.reportValidity();
    return undefined;
  }
  if (el.type === 'checkbox') return setLaunchOption(key, el.checked);
  if (key === 'subrenderWorkers') return setLaunchOption(key, Number(el.value));
  return setLaunchOption(key, el.value === '' ? null : el.value);
};

// Text the browser cannot read leaves a number field's value empty, and a field that was empty before sends
// no change event then: the field is checked as it is typed into (marked, and its notice withdrawn once the
// text reads as a number again) and when the focus leaves it (the notice). A half-typed "-" or "1e" only
// marks the field.
inputRoutes['data-option'] = (el) => {
  if (el.type !== 'number') return;
  if (el.validity.badInput) {
    el.setAttribute('aria-invalid', 'true');
    return;
  }
  el.removeAttribute('aria-invalid');
  const notice = invalidNumberText(launchOptionLabel(el.getAttribute('data-option')));
  if (state.notice && state.notice.error && state.notice.text === notice) clearNotice();
};

leaveRoutes['data-option'] = (el) => {
  if (el.type === 'number' && el.validity.badInput) invalidNumber(launchOptionLabel(el.getAttribute('data-option')));
};

// A slider saves its value after it has rested, and redraws only itself and its row's mark.
inputRoutes['data-slider'] = (el) => {
  const key = el.getAttribute('data-slider');
  const value = sliderValueAt(key, el.value);
  setSettingValue(key, value, undefined, SLIDER_DELAY_MS);
  const reading = slider(key, value);
  el.style.setProperty('--fill', `${reading.fill}%`);
  el.classList.toggle('is-default', reading.isDefault);
  el.setAttribute('aria-valuetext', reading.text);
  const readout = byId(`slider-readout-${key}`);
  if (readout) {
    readout.textContent = reading.text;
    readout.classList.toggle('is-default', reading.isDefault);
  }
  const row = el.closest('.setting-row');
  if (row) row.classList.toggle('is-modified', value !== 'default');
};

// ---- The recommended preset --------------------------------------------------------------------------

function writeSettings(values) {
  for (const [key, value] of Object.entries(values)) {
    save.pendingSettings[key] = value;
    save.loadedSettings[key] = value;
  }
}

// DLSS with frame generation and the built-in unlocker on an NVIDIA (or unknown) GPU, else FSR.
export function applyBestPreset() {
  let saved;
  if (isNvidiaOrUnknownGpu(gpuName())) {
    state.workingConfig.launch.useMfgUnlocker = true;
    saveConfigSnapshot('MFG-Unlocker: On').catch(noop);
    writeSettings({ upscaler: 'dlss', upscaler_mode: 'quality', frame_generation: '2x', frame_generator: 'dlss', reflex: 'on' });
    saved = flushSettings('DLSS Quality + DLSS FG 2× + Reflex');
  } else {
    writeSettings({ upscaler: 'fsr', upscaler_mode: 'quality', frame_generation: '2x', frame_generator: 'fsr' });
    saved = flushSettings('FSR Quality + FSR FG 2×');
  }
  focusKeepingRerender();
  return saved;
}
