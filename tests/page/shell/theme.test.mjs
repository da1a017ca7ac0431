// Themes: the stylesheet's presets, and how a stored theme becomes the root's attribute and properties.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { THEME_PRESETS, THEME_TOKENS, themeForPreset } from '../../../launcher/frontend/src/theme.js';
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

// ---- Contrast of the hero's Play button ------------------------------------------------------------------

// The colours of a computed colour or gradient text: rgb()/rgba() and color(srgb ...) as [r, g, b, a] (0-255, 0-1).
function colours(text) {
  const out = [];
  for (const m of text.matchAll(/rgba?\(([^)]*)\)|color\(srgb ([^)]*)\)/g)) {
    if (m[1] !== undefined) {
      const [r, g, b, a = 1] = m[1].split(/[\s,/]+/).filter(Boolean).map(Number);
      out.push([r, g, b, a]);
    } else {
      const [r, g, b, a = 1] = m[2].split(/[\s/]+/).filter(Boolean).map(Number);
      out.push([r * 255, g * 255, b * 255, a]);
    }
  }
  return out;
}
const over = ([r, g, b, a], [R, G, B]) => [r * a + R * (1 - a), g * a + G * (1 - a), b * a + B * (1 - a), 1];
function luminance([r, g, b]) {
  const lin = (c) => {
    const v = c / 255;
    return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}
const contrast = (x, y) => {
  const [a, b] = [luminance(x), luminance(y)].sort((p, q) => q - p);
  return (a + 0.05) / (b + 0.05);
};

test('the Play button keeps its text at 4.5:1 or more in every theme, running or not, hovered or not', { timeout: 60_000 }, async () => {
  const app = await openReady();
  try {
    await app.settled();
    const measure = () => app.page.evaluate(() => {
      for (const a of document.getAnimations()) if (a instanceof CSSTransition) a.finish();
      const button = document.getElementById('topbar-launch');
      const style = getComputedStyle(button);
      return {
        label: button.textContent,
        color: style.color,
        background: style.backgroundColor,
        image: style.backgroundImage,
        page: getComputedStyle(document.documentElement).getPropertyValue('--bg').trim(),
      };
    });
    const ratios = [];
    for (const { id } of THEME_PRESETS) {
      await app.page.evaluate((theme) => window.__SORVANE_PAGE__.applyTheme(theme), themeForPreset(id));
      for (const running of [false, true]) {
        await app.emit('process-status', { kind: 'play', active: running, message: running ? 'Game running' : 'Play finished', done: null, total: null, failed: false });
        await app.page.waitForFunction((r) => document.getElementById('topbar-launch').classList.contains('is-running') === r, running);
        for (const hovered of [false, true]) {
          if (hovered) await app.page.hover('#topbar-launch');
          else await app.page.mouse.move(5, 400);
          const m = await measure();
          const page = [1, 3, 5].map((i) => parseInt(m.page.slice(i, i + 2), 16));
          // A gradient's stops are what the text sits on; a see-through colour sits on the page's base.
          const backs = m.image !== 'none' ? colours(m.image) : colours(m.background).map((c) => over(c, page));
          const text = over(colours(m.color)[0], backs[0]);
          const worst = Math.min(...backs.map((b) => contrast(text, b)));
          ratios.push([`${id} ${m.label}${hovered ? ' hovered' : ''}`, Math.round(worst * 100) / 100]);
        }
      }
    }
    const low = ratios.filter(([, r]) => r < 4.5);
    assert.deepEqual(low, [], ratios.map(([n, r]) => `${n}: ${r}`).join('\n'));
  } finally {
    await app.close();
  }
});
