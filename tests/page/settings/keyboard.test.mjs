// Keyboard use of the Settings view: every control is reached by Tab and shows a focus ring; segmented
// controls and sliders follow the arrow keys.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { idle, openSettings, segments, settingsConfig } from './fixtures.mjs';

// Tabs through the view from its first tab button; gives each stop's description and whether it drew a
// focus ring (its own outline, or the outline of the switch track it stands for).
async function tabStops(app) {
  // Reached by the keyboard, so the browser draws focus rings from the first stop on.
  await app.page.focus('#settings-tab-graphics');
  await app.page.keyboard.press('Shift+Tab');
  await app.page.keyboard.press('Tab');
  const stops = [];
  for (let i = 0; i < 200; i++) {
    const stop = await app.page.evaluate(() => {
      const el = document.activeElement;
      if (!el || !el.closest('.settings-view')) return null;
      const ring = (e) => {
        const s = getComputedStyle(e);
        return s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) > 0;
      };
      // A switch draws the ring on its track, the search box on its frame.
      let holder = el;
      if (el.matches('.switch input')) holder = el.parentElement.querySelector('.switch-track');
      else if (el.id === 'setting-search') holder = el.closest('.settings-search');
      return { id: el.id || `${el.dataset.segKey || el.dataset.revertKey || el.dataset.settingsTab || el.dataset.action || el.localName}:${el.dataset.segValue || ''}`, ring: ring(holder) };
    });
    if (!stop) break;
    stops.push(stop);
    await app.page.keyboard.press('Tab');
  }
  return stops;
}

function controls(app) {
  return app.page.evaluate(() => [...document.querySelectorAll('.settings-view :is(button, select, input, summary)')]
    .filter((el) => !el.disabled && el.getClientRects().length > 0 && getComputedStyle(el).visibility === 'visible'
      && !el.closest('details:not([open]) > :not(summary)'))
    .map((el) => el.id || `${el.dataset.segKey || el.dataset.revertKey || el.dataset.settingsTab || el.dataset.action || el.localName}:${el.dataset.segValue || ''}`));
}

test('every visible control of each tab is a Tab stop with a focus ring', { timeout: 90_000 }, async () => {
  const app = await openSettings({ ini: { hdr: 'on', upscaler: 'dlss' }, config: settingsConfig({ launch: { vsync: true } }) });
  try {
    for (const tab of ['graphics', 'upscaling', 'keybinds', 'game', 'advanced']) {
      await app.page.click(`#settings-tab-${tab}`);
      const stops = await tabStops(app);
      assert.deepEqual(stops.map((s) => s.id), await controls(app), `${tab}: the stops are the controls, in order`);
      assert.deepEqual(stops.filter((s) => !s.ring).map((s) => s.id), [], `${tab}: every stop draws a focus ring`);
    }
  } finally {
    await app.close();
  }
});

test('arrow keys move through a segmented control and choose; they stop at the ends and skip disabled buttons', { timeout: 60_000 }, async () => {
  const app = await openSettings({ tab: 'upscaling', config: settingsConfig({ launch: { console: 'series-s' } }), ini: { frame_generation: '2x', frame_generator: 'fsr' } });
  try {
    const pressed = async (key) => (await segments(app, key)).filter((b) => b.pressed).map((b) => b.label);
    await app.page.focus('[data-seg-key="upscaler"][data-seg-value="default"]');
    await app.page.keyboard.press('ArrowRight');
    await idle(app);
    await app.page.keyboard.press('ArrowRight');
    await idle(app);
    assert.deepEqual(await pressed('upscaler'), ['DLSS']);
    assert.deepEqual(app.callsTo('save_settings').map((c) => c.args.changes), [{ upscaler: 'off' }, { upscaler: 'dlss' }]);
    assert.equal(await app.page.evaluate(() => document.activeElement.dataset.segValue), 'dlss');
    await app.page.keyboard.press('ArrowLeft');
    await idle(app);
    assert.deepEqual(await pressed('upscaler'), ['Off']);

    // FSR allows 2× only: from 2× the right arrow has nowhere to go.
    await app.page.focus('[data-seg-key="frame_generation"][data-seg-value="2x"]');
    const saves = app.callsTo('save_settings').length;
    await app.page.keyboard.press('ArrowRight');
    await app.settled();
    assert.equal(app.callsTo('save_settings').length, saves);
    assert.deepEqual(await pressed('frame_generation'), ['2×']);

    // A launch option's segmented control too.
    await app.page.click('#settings-tab-graphics');
    await app.page.focus('[data-seg-key="console"][data-seg-value="series-s"]');
    await app.page.keyboard.press('ArrowDown');
    await idle(app);
    assert.equal(app.callsTo('save_config').at(-1).args.config.launch.console, 'series-x');
    assert.equal(await app.page.evaluate(() => document.activeElement.dataset.segValue), 'series-x');
    await app.page.keyboard.press('ArrowDown');
    await app.settled();
    assert.equal(app.callsTo('save_config').length, 1, 'the last button stays chosen');
  } finally {
    await app.close();
  }
});
