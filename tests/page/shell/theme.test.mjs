// Themes: the stylesheet's presets, and how a stored theme becomes the root's attribute and properties.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { THEME_PRESETS, THEME_TOKENS } from '../../../launcher/frontend/src/theme.js';
import { openReady, readyConfig } from './fixtures.mjs';

const rootState = (app) => app.page.evaluate((tokens) => {
  const root = document.documentElement;
  const inline = {};
  for (const { key } of tokens) {
    const v = root.style.getPropertyValue(`--${key}`);
    if (v) inline[key] = v;
  }
  return { theme: root.getAttribute('data-theme'), inline };
}, THEME_TOKENS);

test('the stylesheet holds every preset colour and colour scheme of the page presets', { timeout: 30_000 }, async () => {
  const app = await openReady();
  try {
    const mismatches = await app.page.evaluate(([presets, tokens]) => {
      const root = document.documentElement;
      const out = [];
      for (const preset of presets) {
        root.removeAttribute('style');
        root.setAttribute('data-theme', preset.id);
        const style = getComputedStyle(root);
        if (style.colorScheme !== preset.scheme) out.push(`${preset.id} color-scheme ${style.colorScheme}`);
        for (const { key } of tokens) {
          const value = style.getPropertyValue(`--${key}`).trim();
          if (value !== preset.tokens[key]) out.push(`${preset.id} --${key} ${value} != ${preset.tokens[key]}`);
        }
      }
      return out;
    }, [THEME_PRESETS, THEME_TOKENS]);
    assert.deepEqual(mismatches, []);
  } finally {
    await app.close();
  }
});

test('a stored theme sets the preset attribute and its valid colours as inline properties', { timeout: 30_000 }, async () => {
  const ink = {
    bg: '#000000', 'bg-elevated': '#080808', surface: '#111111', 'surface-hover': '#1d1d1d', border: '#2c2c2c',
    'border-strong': '#686868', fg: '#FFFFFF', 'fg-muted': '#C2C2C2', 'fg-subtle': '#808080', accent: '#FFFFFF',
    'accent-fg': '#000000', ok: '#FFFFFF', warn: '#B8B8B8', danger: '#FFFFFF',
  };
  const lower = Object.fromEntries(Object.entries(ink).map(([k, v]) => [k, v.toLowerCase()]));
  const cases = [
    [{ preset: 'obsidian', colors: ink }, 'ink', lower],
    [{ preset: 'obsidian', colors: { ...ink, accent: '#ff0000' } }, 'obsidian', { ...lower, accent: '#ff0000' }],
    [{ preset: 'ember', colors: { accent: ' #ABCDEF ', bg: '#12', fg: 7 } }, 'ember', { accent: '#abcdef' }],
    [{ preset: 'neon', colors: {} }, 'sunset', {}],
    [{ preset: 'chalk' }, 'chalk', {}],
  ];
  for (const [theme, expectedTheme, expectedInline] of cases) {
    const app = await openReady({ config: readyConfig({ theme }) });
    try {
      assert.deepEqual(await rootState(app), { theme: expectedTheme, inline: expectedInline }, JSON.stringify(theme));
    } finally {
      await app.close();
    }
  }
});

test('applying a plain preset after overrides removes the inline properties', { timeout: 30_000 }, async () => {
  const app = await openReady({ config: readyConfig({ theme: { preset: 'zinc', colors: { accent: '#ff00ff' } } }) });
  try {
    assert.deepEqual(await rootState(app), { theme: 'zinc', inline: { accent: '#ff00ff' } });
    await app.page.evaluate(() => window.__SORVANE_PAGE__.applyTheme({ preset: 'paper', colors: {} }));
    assert.deepEqual(await rootState(app), { theme: 'paper', inline: {} });
    const accent = await app.page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--accent').trim());
    assert.equal(accent, '#141413');
  } finally {
    await app.close();
  }
});
