// Theme data: the page presets and how a stored theme maps to one of them.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  THEME_PRESETS, THEME_TOKENS, accentTextColor, effectiveTokens, hasOverrides, pagePreset, themeForPreset, validColor,
} from '../../../launcher/frontend/src/theme.js';

test('every preset has a distinct id and a valid colour for each token', () => {
  assert.equal(new Set(THEME_PRESETS.map((p) => p.id)).size, THEME_PRESETS.length);
  for (const preset of THEME_PRESETS) {
    for (const { key } of THEME_TOKENS) assert.equal(validColor(preset.tokens[key]), preset.tokens[key], `${preset.id} ${key}`);
  }
});

test('choosing a preset stores a theme that reads back as that preset, without overrides', () => {
  for (const preset of THEME_PRESETS) {
    const theme = themeForPreset(preset.id);
    assert.equal(pagePreset(theme).id, preset.id);
    assert.equal(hasOverrides(theme), false, preset.id);
    assert.deepEqual(effectiveTokens(theme), preset.tokens, preset.id);
  }
  assert.deepEqual(themeForPreset('no-such'), { preset: THEME_PRESETS[0].backendPreset, colors: {} });
});

test('stored colours: valid ones override the preset, others are ignored', () => {
  const theme = { preset: 'ember', colors: { accent: ' #ABCDEF ', bg: '#12', fg: 7 } };
  const ember = THEME_PRESETS.find((p) => p.id === 'ember');
  assert.deepEqual(effectiveTokens(theme), { ...ember.tokens, accent: '#abcdef' });
  assert.equal(hasOverrides(theme), true);
  // Ink is obsidian with every Ink colour; one colour off and it is obsidian with overrides.
  const ink = themeForPreset('ink');
  assert.equal(pagePreset({ preset: 'obsidian', colors: { ...ink.colors, accent: '#ff0000' } }).id, 'obsidian');
});

test('accent text is dark on a light accent and light on a dark one', () => {
  const cases = [['#ffffff', '#0c0c0c'], ['#fbbf24', '#0c0c0c'], ['#000000', '#ffffff'], ['#1e3e78', '#ffffff'], ['bad', '#ffffff']];
  for (const [accent, expected] of cases) assert.equal(accentTextColor(accent), expected, accent);
});
