// The six tabs keep their names when the window is too narrow for the labels: icon only, the label kept
// for assistive technology and shown as a tooltip.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { VIEW_TABLE } from '../../../launcher/frontend/src/state.js';
import { openReady } from './fixtures.mjs';

// Per tab: its accessible name (found by role and exact name), tooltip, and whether label and icon show.
async function tabs(app) {
  const out = [];
  for (const { id, label } of VIEW_TABLE) {
    const named = await app.page.getByRole('tab', { name: label, exact: true }).count();
    const shown = await app.page.evaluate((tabId) => {
      const tab = document.getElementById(`tab-${tabId}`);
      const size = (el) => { const r = el.getBoundingClientRect(); return r.width > 1 && r.height > 1; };
      return { title: tab.getAttribute('title'), label: size(tab.querySelector('.top-tab-label')), icon: size(tab.querySelector('.icon')) };
    }, id);
    out.push({ id, named, ...shown });
  }
  return out;
}

const expected = (title, label, icon) => VIEW_TABLE.map(({ id, label: text }) => ({ id, named: 1, title: title ? text : null, label, icon }));

test('below 820 CSS pixels the tabs show only their icons and keep their labels as name and tooltip', { timeout: 30_000 }, async () => {
  const app = await openReady();
  try {
    // [viewport width, tooltip, label shown, icon shown]
    const cases = [[1280, false, true, true], [1000, false, true, false], [819, true, false, true], [640, true, false, true],
      [820, false, true, false]];
    for (const [width, title, label, icon] of cases) {
      await app.page.setViewportSize({ width, height: 740 });
      await app.page.waitForFunction((w) => window.innerWidth === w, width);
      // The media query reports its change in the next rendering step, before that step's frame callbacks.
      await app.page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));
      assert.deepEqual(await tabs(app), expected(title, label, icon), `${width} px`);
    }
  } finally {
    await app.close();
  }
});

test('a strip that does not fit takes the tighter layouts, and goes back when it fits again', { timeout: 30_000 }, async () => {
  const app = await openReady();
  try {
    await app.page.setViewportSize({ width: 900, height: 740 });
    await app.page.waitForFunction(() => window.innerWidth === 900);
    // Count pills shown or hidden change the tabs' widths; the strip measures itself again.
    const strip = async (pill) => {
      await app.page.evaluate((text) => {
        for (const id of ['nav-badge-setup', 'nav-badge-runtimes']) {
          const badge = document.getElementById(id);
          badge.textContent = text ?? '0';
          badge.hidden = text === null;
        }
      }, pill);
      await app.page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      return app.page.evaluate(() => {
        const el = document.getElementById('top-tabs');
        const box = el.getBoundingClientRect();
        const cut = [...el.children].filter((t) => t.getBoundingClientRect().right > box.right + 0.5).map((t) => t.id);
        return { layout: el.getAttribute('data-fit'), cut, titles: [...el.children].filter((t) => t.title).length };
      });
    };
    // [pill text (null: hidden), layout]
    const cases = [[null, null], ['1234567890', 'labels'], ['1234567890123456', 'icons'], ['12', null], [null, null]];
    for (const [pill, layout] of cases) {
      assert.deepEqual(await strip(pill), { layout, cut: [], titles: layout === 'icons' ? 6 : 0 }, `pills ${pill}`);
    }
  } finally {
    await app.close();
  }
});
