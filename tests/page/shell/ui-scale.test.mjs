// Interface size: the automatic factor from the window size, stored choices, the CSS fallback.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { openReady } from './fixtures.mjs';

const zooms = (app) => app.callsTo('plugin:webview|set_webview_zoom').map((c) => c.args.value);

async function settle(app) {
  await app.page.waitForTimeout(80);
}

test('auto size follows the window: logical size over 1040 × 700 in 5 % steps, 85 % to 150 %', { timeout: 30_000 }, async () => {
  const app = await openReady();
  try {
    await app.waitForCall('plugin:webview|set_webview_zoom');
    await settle(app);
    assert.deepEqual(zooms(app), [1.05], '1120 × 740 at start');
    // [physical width, height, scale factor, expected zoom or null when nothing new is applied]
    const cases = [
      [1560, 1050, 1, 1.5],
      [2600, 1750, 1, null], // clamped to 1.5: same as before
      [860, 580, 1, 0.85], // min(0.827, 0.829) rounds up to 0.85
      [1300, 700, 1, 1], // the smaller ratio wins
      [2080, 1400, 2, null], // 1040 × 700 logical: still 1
      [3120, 2100, 2, 1.5],
      [1040, 700, 1, 1],
    ];
    let flip = false;
    for (const [width, height, scale, expected] of cases) {
      const before = zooms(app).length;
      const asked = app.callsTo('plugin:window|scale_factor').length;
      app.handle('plugin:window|inner_size', () => ({ width, height }));
      app.handle('plugin:window|scale_factor', () => scale);
      flip = !flip;
      await app.page.setViewportSize({ width: flip ? 1100 : 1120, height: 740 });
      await app.waitForCall('plugin:window|scale_factor', { count: asked + 1 });
      if (expected !== null) await app.waitForCall('plugin:webview|set_webview_zoom', { count: before + 1 });
      await settle(app);
      const added = zooms(app).slice(before);
      assert.deepEqual(added, expected === null ? [] : [expected], `${width} × ${height} at ${scale}`);
    }
  } finally {
    await app.close();
  }
});

test('a stored choice is used as it is; an unknown one counts as auto', { timeout: 30_000 }, async () => {
  for (const [stored, expected] of [['1.15', 1.15], ['0.9', 0.9], ['huge', 1.05], ['', 1.05]]) {
    const app = await openReady({ storage: { 'sorvane.setupSeen': '1', 'sorvane.uiScale': stored } });
    try {
      await app.waitForCall('plugin:webview|set_webview_zoom');
      await settle(app);
      assert.deepEqual(zooms(app), [expected], `stored ${JSON.stringify(stored)}`);
    } finally {
      await app.close();
    }
  }
});

test('the size buttons store the choice, mark the pressed one and apply it', { timeout: 30_000 }, async () => {
  const app = await openReady();
  try {
    await app.waitForCall('plugin:webview|set_webview_zoom');
    await app.page.evaluate(() => {
      const P = window.__SORVANE_PAGE__;
      document.getElementById('pane').innerHTML = P.uiScaleControlMarkup();
    });
    const pressed = () => app.page.$$eval('[data-ui-scale]', (l) => l.filter((b) => b.getAttribute('aria-pressed') === 'true').map((b) => b.textContent));
    assert.deepEqual(await pressed(), ['Auto']);
    assert.deepEqual(await app.page.$$eval('[data-ui-scale]', (l) => l.map((b) => b.textContent)), ['Auto', '90%', '100%', '115%', '130%']);

    await app.page.click('[data-ui-scale="1.3"]');
    await app.waitForCall('plugin:webview|set_webview_zoom', { count: 2 });
    assert.deepEqual(await pressed(), ['130%']);
    assert.equal(await app.page.evaluate(() => localStorage.getItem('sorvane.uiScale')), '1.3');
    await app.page.click('[data-ui-scale="auto"]');
    await app.waitForCall('plugin:webview|set_webview_zoom', { count: 3 });
    assert.deepEqual(zooms(app), [1.05, 1.3, 1.05]);
  } finally {
    await app.close();
  }
});

test('when the web view refuses the zoom, the page zooms itself; an unanswerable window means 100 %', { timeout: 30_000 }, async () => {
  const app = await openReady({
    handlers: {
      'plugin:webview|set_webview_zoom': () => { throw 'not allowed'; },
      'plugin:window|inner_size': () => { throw 'no window'; },
    },
    storage: { 'sorvane.setupSeen': '1', 'sorvane.uiScale': '1.3' },
  });
  try {
    await app.page.waitForFunction(() => document.documentElement.style.zoom === '1.3');
    await app.page.evaluate(() => localStorage.setItem('sorvane.uiScale', 'auto'));
    await app.page.setViewportSize({ width: 1000, height: 700 });
    await app.page.waitForFunction(() => document.documentElement.style.zoom === '1');
  } finally {
    await app.close();
  }
});
