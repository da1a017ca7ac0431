// Colour presets and how a stored theme becomes the page's CSS custom properties.
// The stylesheet holds the same colours per preset under [data-theme=<id>]. Only applyTheme touches the
// document; the unit tests import the rest directly.

import { isPlainObject } from './format.js';

export const THEME_TOKENS = [
  { key: 'bg', label: 'Base' },
  { key: 'bg-elevated', label: 'Panel' },
  { key: 'surface', label: 'Surface' },
  { key: 'surface-hover', label: 'Surface Hover' },
  { key: 'border', label: 'Hairline' },
  { key: 'border-strong', label: 'Strong Border' },
  { key: 'fg', label: 'Text' },
  { key: 'fg-muted', label: 'Muted Text' },
  { key: 'fg-subtle', label: 'Subtle Text' },
  { key: 'accent', label: 'Accent' },
  { key: 'accent-fg', label: 'Accent Text' },
  { key: 'ok', label: 'Ready / OK' },
  { key: 'warn', label: 'Caution' },
  { key: 'danger', label: 'Error' },
];
export const QUICK_SWATCHES = ['bg', 'surface', 'fg', 'accent'];

function presetTokens(values) {
  const tokens = {};
  THEME_TOKENS.forEach((token, i) => {
    tokens[token.key] = values[i];
  });
  return tokens;
}

// Token values in THEME_TOKENS order.
export const THEME_PRESETS = [
  {
    id: 'sunset', backendPreset: 'sunset', name: 'Vice Album',
    tagline: 'Midnight cobalt blue, neon pink & silver chrome', scheme: 'dark',
    tokens: presetTokens(['#07142b', '#0b1d3d', '#112954', '#17376e', '#1e3e78', '#3968b8', '#f3f7ff',
      '#a9c2e8', '#6d8cc0', '#ff74be', '#07142b', '#5eead4', '#fbbf24', '#fb7185']),
  },
  {
    id: 'ember', backendPreset: 'ember', name: 'Ember',
    tagline: 'Dark volcanic charcoal & orange', scheme: 'dark',
    tokens: presetTokens(['#0c0b0a', '#141210', '#1c1917', '#26221f', '#2a2522', '#433b35', '#f5f2ee',
      '#a89f96', '#736a62', '#f97316', '#140900', '#4ade80', '#fbbf24', '#f87171']),
  },
  {
    id: 'obsidian', backendPreset: 'obsidian', name: 'Obsidian',
    tagline: 'Deep matte black', scheme: 'dark',
    tokens: presetTokens(['#0c0c0c', '#121212', '#181818', '#222222', '#262626', '#3e3e3e', '#f2f2f2',
      '#a3a3a3', '#6e6e6e', '#f5f5f5', '#0c0c0c', '#7fa68a', '#bfa06c', '#bf7575']),
  },
  {
    id: 'paper', backendPreset: 'paper', name: 'Paper',
    tagline: 'Warm editorial white', scheme: 'light',
    tokens: presetTokens(['#f7f6f3', '#fdfdfc', '#efede8', '#e5e2db', '#dedbd4', '#b5b0a6', '#141413',
      '#52504c', '#827f78', '#141413', '#fdfdfc', '#3f6b4b', '#8f6c2e', '#943d3d']),
  },
  {
    id: 'zinc', backendPreset: 'zinc', name: 'Zinc',
    tagline: 'Cool neutral dark', scheme: 'dark',
    tokens: presetTokens(['#18181b', '#1f1f23', '#27272c', '#313138', '#32323a', '#4d4d59', '#f4f4f6',
      '#a1a1aa', '#71717a', '#f4f4f6', '#18181b', '#7ea68d', '#c2a46e', '#c2787c']),
  },
  {
    id: 'chalk', backendPreset: 'chalk', name: 'Chalk',
    tagline: 'Crisp studio gray', scheme: 'light',
    tokens: presetTokens(['#e6e6e4', '#f0f0ee', '#dcdcd9', '#d0d0cc', '#c4c4c0', '#92928d', '#171717',
      '#4a4a48', '#72726f', '#1a1a1a', '#f5f5f3', '#386144', '#876428', '#8c3838']),
  },
  {
    id: 'ink', backendPreset: 'obsidian', name: 'Ink',
    tagline: 'Pure high-contrast B&W', scheme: 'dark',
    tokens: presetTokens(['#000000', '#080808', '#111111', '#1d1d1d', '#2c2c2c', '#686868', '#ffffff',
      '#c2c2c2', '#808080', '#ffffff', '#000000', '#ffffff', '#b8b8b8', '#ffffff']),
  },
];
export const THEME_PRESETS_BY_ID = new Map(THEME_PRESETS.map((p) => [p.id, p]));
const INK = THEME_PRESETS_BY_ID.get('ink');

// A stored colour in its stored form, or null when it is not "#" and six hex digits.
export function validColor(value) {
  if (typeof value !== 'string') return null;
  const text = value.trim();
  return /^#[0-9a-fA-F]{6}$/.test(text) ? text.toLowerCase() : null;
}

export function themeColors(theme) {
  return theme && isPlainObject(theme.colors) ? theme.colors : {};
}

export function pagePreset(theme) {
  const preset = theme && typeof theme.preset === 'string' ? theme.preset : '';
  const colors = themeColors(theme);
  if (preset === 'obsidian') {
    const isInk = THEME_TOKENS.every(({ key }) => typeof colors[key] === 'string'
      && colors[key].toLowerCase() === INK.tokens[key]);
    if (isInk) return INK;
  }
  return THEME_PRESETS.find((p) => p.id !== 'ink' && p.backendPreset === preset) || THEME_PRESETS[0];
}

export function hasOverrides(theme) {
  if (pagePreset(theme) === INK) return false;
  return Object.keys(themeColors(theme)).length > 0;
}

export function themeForPreset(id) {
  const preset = THEME_PRESETS_BY_ID.get(id) || THEME_PRESETS[0];
  if (preset === INK) return { preset: 'obsidian', colors: { ...INK.tokens } };
  return { preset: preset.backendPreset, colors: {} };
}

export function effectiveTokens(theme) {
  const tokens = { ...pagePreset(theme).tokens };
  const colors = themeColors(theme);
  for (const { key } of THEME_TOKENS) {
    const color = validColor(colors[key]);
    if (color) tokens[key] = color;
  }
  return tokens;
}

export function accentTextColor(color) {
  const hex = validColor(color) || '#000000';
  const r = parseInt(hex.slice(1, 3), 16);
  const g = parseInt(hex.slice(3, 5), 16);
  const b = parseInt(hex.slice(5, 7), 16);
  const luminance = (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
  return luminance > 0.54 ? '#0c0c0c' : '#ffffff';
}

export function applyTheme(theme) {
  const root = document.documentElement;
  const preset = pagePreset(theme);
  root.setAttribute('data-theme', preset.id);
  const colors = themeColors(theme);
  for (const { key } of THEME_TOKENS) {
    const color = validColor(colors[key]);
    if (color) root.style.setProperty(`--${key}`, color);
    else if (preset === INK) root.style.setProperty(`--${key}`, INK.tokens[key]);
    else root.style.removeProperty(`--${key}`);
  }
}

// The "Copy CSS Tokens" text: the page preset's colour scheme and the 14 effective colours.
export function paletteCssText(theme) {
  const preset = pagePreset(theme);
  const tokens = effectiveTokens(theme);
  const lines = [
    `/* SORVANE Launcher — ${preset.name} Palette */`,
    ':root {',
    `  color-scheme: ${preset.scheme};`,
    ...THEME_TOKENS.map(({ key }) => `  --${key}: ${tokens[key]};`),
    '}',
  ];
  return lines.map((line) => `${line}\n`).join('');
}
