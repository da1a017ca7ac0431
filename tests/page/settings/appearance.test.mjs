// Appearance & Theme and the Palette Studio: preset picks, colour edits with the 220 ms save delay, the
// Ink rule, the accent text colour, hex fields, reset, the copied CSS text and the drawer's focus.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { THEME_PRESETS } from '../../../launcher/frontend/src/theme.js';
import { idle, openSettings, settingsConfig } from './fixtures.mjs';

const INK = THEME_PRESETS.find((p) => p.id === 'ink').tokens;
const upper = (tokens) => Object.fromEntries(Object.entries(tokens).map(([k, v]) => [k, v.toUpperCase()]));

async function openAppearance(theme, handlers = {}) {
  const app = await openSettings({ tab: 'game', config: settingsConfig({ theme }), clock: true, handlers });
  // The page's clock stands still from here: the delays below are exact on a busy machine too.
  await app.clock.pauseAt(await app.page.evaluate(() => Date.now() + 1000));
  return app;
}

const indicators = (app) => app.page.evaluate(() => ({
  trigger: document.querySelector('#palette-trigger .palette-trigger-name').textContent,
  pressed: [...document.querySelectorAll('.theme-chip[aria-pressed="true"]')].map((b) => b.dataset.preset),
  reset: document.getElementById('palette-reset-btn')?.textContent ?? null,
  resetDisabled: document.getElementById('palette-reset-btn')?.disabled ?? null,
  theme: document.documentElement.getAttribute('data-theme'),
}));

const storedTheme = (app) => app.page.evaluate(() => JSON.parse(JSON.stringify(window.__SORVANE_PAGE__.state.workingConfig.theme)));

async function typeHex(app, id, text) {
  await app.page.fill(`#${id}`, text);
}

test('Ink: shown pressed, an edit makes it a customised Obsidian, Reset Overrides leaves plain Obsidian', { timeout: 60_000 }, async () => {
  const app = await openAppearance({ preset: 'obsidian', colors: upper(INK) });
  try {
    await app.page.click('#palette-trigger');
    assert.deepEqual(await indicators(app), {
      trigger: 'Ink', pressed: ['ink'], reset: 'Reset Default', resetDisabled: false, theme: 'ink',
    });
    const cards = await app.page.$$eval('.preset-card', (c) => c.map((x) => [x.dataset.preset, x.getAttribute('aria-pressed')]));
    assert.deepEqual(cards.filter(([, p]) => p === 'true'), [['ink', 'true']]);

    await typeHex(app, 'swatch-hex-quick-bg', '#101010');
    assert.deepEqual(await indicators(app), {
      trigger: 'Obsidian (Custom)', pressed: [], reset: 'Reset Overrides', resetDisabled: false, theme: 'obsidian',
    });
    const theme = await storedTheme(app);
    assert.equal(Object.keys(theme.colors).length, 14);
    assert.equal(theme.colors.bg, '#101010');
    assert.equal(theme.colors.fg, '#FFFFFF', 'the stored entries are kept as they were');

    // The save waits until the edits have rested for 220 ms.
    const before = app.callsTo('save_config').length;
    await app.clock.runFor(200);
    await typeHex(app, 'swatch-hex-quick-bg', '#111111');
    await app.clock.runFor(200);
    await app.settled();
    assert.equal(app.callsTo('save_config').length, before);
    await app.clock.runFor(30);
    await idle(app);
    assert.equal(app.callsTo('save_config').length, before + 1);
    assert.equal(app.callsTo('save_config').at(-1).args.config.theme.colors.bg, '#111111');

    await app.page.click('#palette-reset-btn');
    await idle(app);
    assert.deepEqual(app.callsTo('save_config').at(-1).args.config.theme, { preset: 'obsidian', colors: {} });
    assert.deepEqual(await indicators(app), {
      trigger: 'Obsidian', pressed: ['obsidian'], reset: 'Reset Default', resetDisabled: false, theme: 'obsidian',
    });
    // Reset Default from there goes back to the default preset, which cannot be reset further.
    await app.page.click('#palette-reset-btn');
    await idle(app);
    assert.deepEqual(app.callsTo('save_config').at(-1).args.config.theme, { preset: 'sunset', colors: {} });
    assert.deepEqual(await indicators(app), {
      trigger: 'Vice Album', pressed: ['sunset'], reset: 'Reset Default', resetDisabled: true, theme: 'sunset',
    });
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('presets, the accent text colour, and hex fields that refuse bad text', { timeout: 60_000 }, async () => {
  const app = await openAppearance({ preset: 'sunset', colors: {} });
  try {
    await app.page.click('#theme-chip-paper');
    await idle(app);
    assert.deepEqual(app.callsTo('save_config').at(-1).args.config.theme, { preset: 'paper', colors: {} });
    assert.deepEqual((await indicators(app)).pressed, ['paper']);
    assert.equal((await indicators(app)).theme, 'paper');

    await app.page.click('#palette-trigger');
    const accentFg = () => app.page.evaluate(() => [document.getElementById('swatch-hex-all-accent-fg').value,
      window.__SORVANE_PAGE__.state.workingConfig.theme.colors['accent-fg']]);
    const cases = [['#ffffff', '#0c0c0c'], ['#000000', '#ffffff'], ['#898989', '#ffffff'], ['#8a8a8a', '#0c0c0c']];
    for (const [accent, text] of cases) {
      await typeHex(app, 'swatch-hex-quick-accent', accent);
      assert.deepEqual(await accentFg(), [text, text], accent);
    }
    // The full list's accent sets the accent text as well; the accent text itself takes exactly what is chosen.
    await app.page.click('#palette-tokens-disclosure summary');
    await typeHex(app, 'swatch-hex-all-accent', '#ffffff');
    assert.deepEqual(await accentFg(), ['#0c0c0c', '#0c0c0c']);
    await typeHex(app, 'swatch-hex-all-accent-fg', '#ABCDEF');
    assert.equal((await storedTheme(app)).colors['accent-fg'], '#abcdef');
    assert.equal(await app.page.inputValue('#swatch-hex-quick-accent'), '#ffffff', 'the other field of the token follows');
    const inline = await app.page.evaluate(() => document.documentElement.style.getPropertyValue('--accent-fg'));
    assert.equal(inline, '#abcdef');

    // "#12" is marked and changes nothing; leaving the field puts the effective colour back.
    const themeBefore = await storedTheme(app);
    await typeHex(app, 'swatch-hex-quick-bg', '#12');
    assert.equal(await app.page.getAttribute('#swatch-hex-quick-bg', 'aria-invalid'), 'true');
    assert.deepEqual(await storedTheme(app), themeBefore);
    await app.page.press('#swatch-hex-quick-bg', 'Tab');
    assert.equal(await app.page.inputValue('#swatch-hex-quick-bg'), '#f7f6f3');
    assert.equal(await app.page.getAttribute('#swatch-hex-quick-bg', 'aria-invalid'), null);
    assert.equal(await app.page.getAttribute('#swatch-hex-quick-bg', 'maxlength'), '7');

    // A colour picker previews at once.
    await app.page.locator('#swatch-picker-quick-surface').evaluate((el) => {
      el.value = '#223344';
      el.dispatchEvent(new Event('input', { bubbles: true }));
    });
    assert.equal(await app.page.evaluate(() => document.documentElement.style.getPropertyValue('--surface')), '#223344');
    assert.equal(await app.page.inputValue('#swatch-hex-quick-surface'), '#223344');
    assert.equal((await indicators(app)).trigger, 'Paper (Custom)');
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('Copy CSS Tokens, and the drawer opening with the focus inside and closing with Escape', { timeout: 60_000 }, async () => {
  const app = await openAppearance({ preset: 'zinc', colors: { accent: '#FF00FF' } });
  try {
    await app.page.click('#palette-trigger');
    assert.equal(await app.page.getAttribute('#palette-drawer', 'aria-hidden'), 'false');
    assert.equal(await app.page.getAttribute('#palette-trigger', 'aria-expanded'), 'true');
    await app.clock.runFor(60);
    assert.equal(await app.page.evaluate(() => document.activeElement.closest('#palette-drawer') !== null), true);

    await app.page.click('#palette-copy-btn');
    await app.settled();
    const text = app.callsTo('plugin:clipboard|write_text').at(-1).args.text;
    assert.ok(text.startsWith('/* SORVANE Launcher — Zinc Palette */\n:root {\n  color-scheme: dark;\n  --bg: #18181b;\n'), text);
    assert.ok(text.includes('\n  --accent: #ff00ff;\n'));
    assert.ok(text.endsWith('\n}\n'));
    assert.equal(await app.page.textContent('#palette-copy-btn'), 'Copied');
    await app.clock.runFor(1000);
    await app.page.click('#palette-copy-btn'); // a second copy restarts the 1600 ms
    await app.clock.runFor(1000);
    assert.equal(await app.page.textContent('#palette-copy-btn'), 'Copied');
    await app.clock.runFor(700);
    assert.equal(await app.page.textContent('#palette-copy-btn'), 'Copy CSS Tokens');

    // A failed copy says so.
    app.handle('plugin:clipboard|write_text', () => { throw 'The clipboard is not available'; });
    await app.page.click('#palette-copy-btn');
    await app.settled();
    assert.equal(await app.page.textContent('#notice .notice-text'), 'The clipboard is not available');

    await app.page.keyboard.press('Escape');
    assert.equal(await app.page.getAttribute('#palette-drawer', 'aria-hidden'), 'true');
    assert.equal(await app.page.evaluate(() => document.activeElement.id), 'palette-trigger');
    // The backdrop closes it too, and the drawer keeps its state across view switches.
    await app.page.click('#palette-trigger');
    await app.page.evaluate(() => document.getElementById('tab-Play').click()); // under the backdrop
    assert.equal(await app.page.getAttribute('#pane', 'data-view'), 'Play');
    assert.equal(await app.page.evaluate(() => document.getElementById('palette-drawer').classList.contains('open')), true);
    await app.page.mouse.click(50, 400);
    assert.equal(await app.page.evaluate(() => document.getElementById('palette-drawer').classList.contains('open')), false);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});
