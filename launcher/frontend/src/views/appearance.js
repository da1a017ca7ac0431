// Appearance: the section "Appearance & Theme" of the Settings view, preset picks, the Palette Studio
// drawer with its swatches, hex fields, reset and "Copy CSS Tokens", and the theme indicators. Every
// change goes into the working configuration's theme at once and is saved through the config save chain.

import { writeClipboardText } from '../bridge.js';
import { byId } from '../dom.js';
import { escapeHtml } from '../format.js';
import { icon } from '../icons.js';
import { actions, clickRoutes, changeRoutes, disclosureRoutes, features, inputRoutes, noop } from '../registry.js';
import { saveConfigSnapshot } from '../save.js';
import { sectionMarkup } from '../settings-controls.js';
import { state } from '../state.js';
import {
  QUICK_SWATCHES, THEME_PRESETS, THEME_PRESETS_BY_ID, THEME_TOKENS, accentTextColor, applyTheme, effectiveTokens,
  hasOverrides, pagePreset, paletteCssText, themeColors, themeForPreset, validColor,
} from '../theme.js';
import { uiScaleControlMarkup } from '../window.js';

const THEME_SAVE_DELAY_MS = 220;
const DRAWER_FOCUS_DELAY_MS = 50;
const COPIED_MS = 1600;
const TOKEN_LABELS = new Map(THEME_TOKENS.map((t) => [t.key, t.label]));
const INK = THEME_PRESETS_BY_ID.get('ink');

const drawer = { tokensOpen: false, saveTimer: null, copiedTimer: null };

function currentTheme() {
  const config = state.workingConfig;
  if (!config.theme || typeof config.theme !== 'object') config.theme = themeForPreset('sunset');
  return config.theme;
}

function scheduleThemeSave() {
  clearTimeout(drawer.saveTimer);
  drawer.saveTimer = setTimeout(() => {
    drawer.saveTimer = null;
    saveConfigSnapshot().catch(noop);
  }, THEME_SAVE_DELAY_MS);
}

// ---- Markup ------------------------------------------------------------------------------------------

function dotsMarkup(tokens, cls = 'theme-dots') {
  const dots = ['bg', 'surface', 'accent']
    .map((key) => `<span class="theme-dot" style="background: ${escapeHtml(tokens[key])}"></span>`).join('');
  return `<span class="${cls}" aria-hidden="true">${dots}</span>`;
}

function presetPressed(id, theme) {
  return pagePreset(theme).id === id && !hasOverrides(theme);
}

function themeChipsMarkup(theme) {
  return THEME_PRESETS.map((p) => `<button type="button" class="theme-chip" id="theme-chip-${p.id}" data-preset="${p.id}"`
    + ` aria-pressed="${presetPressed(p.id, theme)}" title="${escapeHtml(p.tagline)}">`
    + `${dotsMarkup(p.tokens)}<span class="theme-chip-name">${escapeHtml(p.name)}</span></button>`).join('');
}

function triggerName(theme) {
  const name = pagePreset(theme).name;
  return hasOverrides(theme) ? `${name} (Custom)` : name;
}

function triggerInner(theme) {
  return `${dotsMarkup(effectiveTokens(theme))}<span class="palette-trigger-name">${escapeHtml(triggerName(theme))}</span>`
    + icon('palette');
}

function appearanceRow(label, description, control, cls = '') {
  return `<div class="setting-row appearance-row${cls}">`
    + `<div class="setting-info"><div class="setting-title"><span class="setting-label">${escapeHtml(label)}</span></div>`
    + `<p class="setting-desc">${escapeHtml(description)}</p></div>`
    + `<div class="setting-control">${control}</div></div>`;
}

function appearanceSection() {
  const theme = currentTheme();
  const rows = appearanceRow('Interface size',
    'Auto grows the launcher with its window, so a maximized window on a big screen gets bigger text and controls.',
    uiScaleControlMarkup())
    + appearanceRow('Color Theme',
      'Applies to the SORVANE launcher and all in-game overlays (F9 performance HUD, F10 menu, pipeline progress). Default: Vice Album.',
      `<div class="theme-chips" role="group" aria-label="Color Theme">${themeChipsMarkup(theme)}</div>`, ' is-wide')
    + appearanceRow('Palette Studio',
      'Fine-tune individual background, surface, text, and accent colors for both launcher and overlays.',
      `<button type="button" id="palette-trigger" class="btn palette-trigger" data-action="open-palette"`
        + ` aria-controls="palette-drawer" aria-expanded="${state.paletteOpen}">${triggerInner(theme)}</button>`);
  return sectionMarkup('Appearance & Theme', rows, { id: 'appearance-section' });
}

function swatchMarkup(place, key, tokens) {
  const color = tokens[key];
  const label = TOKEN_LABELS.get(key);
  return `<div class="swatch-row" data-swatch-row="${key}">`
    + `<span class="swatch-label" title="--${key}">${escapeHtml(label)}</span>`
    + `<input type="color" class="swatch-picker" id="swatch-picker-${place}-${key}" data-swatch-picker="${key}"`
    + ` value="${escapeHtml(color)}" aria-label="${escapeHtml(`${label} colour`)}">`
    + `<input type="text" class="swatch-hex" id="swatch-hex-${place}-${key}" data-swatch-hex="${key}" maxlength="7"`
    + ` value="${escapeHtml(color)}" aria-label="${escapeHtml(`${label} hex value`)}" spellcheck="false" autocomplete="off">`
    + '</div>';
}

function resetButtonState(theme) {
  const overrides = hasOverrides(theme);
  return { text: overrides ? 'Reset Overrides' : 'Reset Default', disabled: !overrides && pagePreset(theme).id === 'sunset' };
}

function drawerMarkup() {
  const theme = currentTheme();
  const tokens = effectiveTokens(theme);
  const cards = THEME_PRESETS.map((p) => `<button type="button" class="preset-card" id="preset-card-${p.id}" data-preset="${p.id}"`
    + ` aria-pressed="${presetPressed(p.id, theme)}">${dotsMarkup(p.tokens, 'theme-dots preset-card-chip')}`
    + `<span class="preset-card-text"><span class="preset-card-name">${escapeHtml(p.name)}</span>`
    + `<span class="preset-card-tagline">${escapeHtml(p.tagline)}</span></span>`
    + `<span class="preset-card-check">${icon('check')}</span></button>`).join('');
  const quick = QUICK_SWATCHES.map((key) => swatchMarkup('quick', key, tokens)).join('');
  const all = THEME_TOKENS.map(({ key }) => swatchMarkup('all', key, tokens)).join('');
  const reset = resetButtonState(theme);
  return '<div class="drawer-head">'
    + `<h2 class="drawer-title">${icon('palette')}<span>Palette Studio</span></h2>`
    + `<button type="button" class="drawer-close" data-action="close-palette" title="Close" aria-label="Close Palette Studio">${icon('close')}</button>`
    + '</div>'
    + '<div class="drawer-body">'
    + `<h3 class="drawer-heading">Color Presets</h3><div class="preset-cards">${cards}</div>`
    + `<h3 class="drawer-heading">Quick Swatches</h3><div class="swatch-list">${quick}</div>`
    + `<details id="palette-tokens-disclosure" class="palette-tokens"${drawer.tokensOpen ? ' open' : ''}>`
    + `<summary class="palette-tokens-summary">${icon('chevron', 'disclosure-chevron')}<span>All 14 CSS Tokens</span></summary>`
    + `<div class="swatch-list">${all}</div></details>`
    + '</div>'
    + '<div class="drawer-foot">'
    + `<button type="button" id="palette-reset-btn" class="btn sm" data-action="palette-reset"${reset.disabled ? ' disabled' : ''}>`
    + `${icon('revert')}<span>${reset.text}</span></button>`
    + `<button type="button" id="palette-copy-btn" class="btn sm primary" data-action="palette-copy">${copyButtonInner()}</button>`
    + '</div>';
}

function copyButtonInner() {
  return drawer.copiedTimer ? `${icon('check')}<span>Copied</span>` : `${icon('copy')}<span>Copy CSS Tokens</span>`;
}

// ---- Indicators and the drawer -----------------------------------------------------------------------

export function refreshThemeIndicators() {
  const theme = state.workingConfig ? currentTheme() : themeForPreset('sunset');
  const trigger = byId('palette-trigger');
  if (trigger) {
    const inner = triggerInner(theme);
    if (trigger.innerHTML !== inner) trigger.innerHTML = inner;
    trigger.setAttribute('aria-expanded', String(state.paletteOpen));
  }
  for (const el of document.querySelectorAll('[data-preset]')) {
    el.setAttribute('aria-pressed', String(presetPressed(el.getAttribute('data-preset'), theme)));
  }
  const reset = byId('palette-reset-btn');
  if (reset) {
    const { text, disabled } = resetButtonState(theme);
    reset.disabled = disabled;
    const inner = `${icon('revert')}<span>${text}</span>`;
    if (reset.innerHTML !== inner) reset.innerHTML = inner;
  }
}

function renderDrawer() {
  const el = byId('palette-drawer');
  if (el) el.innerHTML = drawerMarkup();
}

export function setPaletteOpen(open) {
  state.paletteOpen = Boolean(open);
  const el = byId('palette-drawer');
  const backdrop = byId('drawer-backdrop');
  if (el) {
    el.classList.toggle('open', state.paletteOpen);
    el.setAttribute('aria-hidden', String(!state.paletteOpen));
  }
  if (backdrop) backdrop.classList.toggle('open', state.paletteOpen);
  const trigger = byId('palette-trigger');
  if (trigger) trigger.setAttribute('aria-expanded', String(state.paletteOpen));
  if (state.paletteOpen) {
    renderDrawer();
    setTimeout(() => {
      const first = el && el.querySelector('button:not(:disabled), input');
      if (state.paletteOpen && first) first.focus();
    }, DRAWER_FOCUS_DELAY_MS);
  } else if (trigger) {
    trigger.focus();
  }
}

function themeChanged() {
  applyTheme(currentTheme());
  if (state.paletteOpen) renderDrawer();
  refreshThemeIndicators();
}

// ---- Edits -------------------------------------------------------------------------------------------

export function pickPreset(id) {
  clearTimeout(drawer.saveTimer);
  drawer.saveTimer = null;
  state.workingConfig.theme = themeForPreset(id);
  themeChanged();
  saveConfigSnapshot().catch(noop); // the chain reports a failed save
}

// Every picker and hex field of a token shows its colour, except the one being typed in.
function showColor(key, color) {
  for (const el of document.querySelectorAll(`[data-swatch-picker="${key}"], [data-swatch-hex="${key}"]`)) {
    if (el.hasAttribute('data-swatch-hex')) el.removeAttribute('aria-invalid');
    if (el !== document.activeElement) el.value = color;
  }
}

export function setThemeColor(key, value, quick) {
  const color = validColor(value);
  if (!color || !TOKEN_LABELS.has(key)) return;
  const theme = currentTheme();
  if (pagePreset(theme) === INK) {
    // An edit of Ink starts from its whole palette and turns it into a customised Obsidian.
    theme.colors = { ...INK.tokens, ...themeColors(theme) };
  } else if (theme.colors === null || typeof theme.colors !== 'object' || Array.isArray(theme.colors)) {
    theme.colors = {};
  }
  theme.colors[key] = color;
  showColor(key, color);
  if (quick && key === 'accent') {
    const text = accentTextColor(color);
    theme.colors['accent-fg'] = text;
    showColor('accent-fg', text);
  }
  applyTheme(theme);
  refreshThemeIndicators();
  scheduleThemeSave();
}

export function resetPalette() {
  const theme = currentTheme();
  state.workingConfig.theme = hasOverrides(theme) ? themeForPreset(pagePreset(theme).id) : themeForPreset('sunset');
  clearTimeout(drawer.saveTimer);
  drawer.saveTimer = null;
  themeChanged();
  saveConfigSnapshot().catch(noop);
}

export async function copyPalette() {
  await writeClipboardText(paletteCssText(currentTheme()));
  clearTimeout(drawer.copiedTimer);
  drawer.copiedTimer = setTimeout(() => {
    drawer.copiedTimer = null;
    const button = byId('palette-copy-btn');
    if (button) button.innerHTML = copyButtonInner();
  }, COPIED_MS);
  const button = byId('palette-copy-btn');
  if (button) button.innerHTML = copyButtonInner();
}

// ---- Wiring ------------------------------------------------------------------------------------------

const isQuick = (key) => QUICK_SWATCHES.includes(key);

clickRoutes['data-preset'] = (button) => pickPreset(button.getAttribute('data-preset'));
inputRoutes['data-swatch-picker'] = (el) => {
  const key = el.getAttribute('data-swatch-picker');
  setThemeColor(key, el.value, isQuick(key));
};
inputRoutes['data-swatch-hex'] = (el) => {
  const key = el.getAttribute('data-swatch-hex');
  if (validColor(el.value)) setThemeColor(key, el.value, isQuick(key));
  else el.setAttribute('aria-invalid', 'true');
};
changeRoutes['data-swatch-hex'] = (el) => {
  if (validColor(el.value)) return;
  const key = el.getAttribute('data-swatch-hex');
  el.value = effectiveTokens(currentTheme())[key] || '';
  el.removeAttribute('aria-invalid');
};
disclosureRoutes['palette-tokens-disclosure'] = (details) => {
  drawer.tokensOpen = details.open;
};

actions['open-palette'] = () => setPaletteOpen(!state.paletteOpen);
actions['close-palette'] = () => setPaletteOpen(false);
actions['palette-reset'] = () => resetPalette();
actions['palette-copy'] = () => copyPalette();

features.settingsAppearanceSection = appearanceSection;
features.setPaletteOpen = setPaletteOpen;
features.refreshThemeIndicators = refreshThemeIndicators;
