// Screenshots of every Settings tab at the launcher's default window size and at a small one, kept as
// build artifacts (<build>/artifacts/settings-*.png), page by page down the tab; and a check that no
// row's text and control overlap and nothing sticks out sideways.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { shootPages } from '../lib/harness.mjs';
import { openSettings, settingsConfig } from './fixtures.mjs';

const SIZES = [{ width: 1120, height: 740 }, { width: 860, height: 580 }];
const TABS = ['graphics', 'upscaling', 'keybinds', 'game', 'advanced'];
const MAX_PAGES = 8;

// Overlaps and overflow that the eye should not have to find.
function layoutFaults(app) {
  return app.page.evaluate(() => {
    const faults = [];
    const canvas = document.getElementById('canvas');
    if (canvas.scrollWidth > canvas.clientWidth + 1) faults.push(`canvas scrolls sideways (${canvas.scrollWidth} > ${canvas.clientWidth})`);
    const inside = (a, b) => a.left >= b.left - 1 && a.right <= b.right + 1;
    const apart = (a, b) => a.right <= b.left + 1 || b.right <= a.left + 1 || a.bottom <= b.top + 1 || b.bottom <= a.top + 1;
    const head = document.querySelector('.settings-head');
    const tabs = document.querySelector('.settings-tabs').getBoundingClientRect();
    const actions = document.querySelector('.settings-head-actions').getBoundingClientRect();
    if (!apart(tabs, actions)) faults.push('the tab buttons and the sync pill overlap');
    if (!inside(tabs, head.getBoundingClientRect()) || !inside(actions, head.getBoundingClientRect())) faults.push('the head is cut');
    for (const row of document.querySelectorAll('#settings-content .setting-row')) {
      const box = row.getBoundingClientRect();
      if (box.width === 0) continue;
      const info = row.querySelector('.setting-info').getBoundingClientRect();
      const control = row.querySelector('.setting-control').getBoundingClientRect();
      if (!apart(info, control)) faults.push(`${row.dataset.rowKey}: text and control overlap`);
      if (!inside(info, box) || !inside(control, box)) faults.push(`${row.dataset.rowKey}: cut at the side`);
    }
    for (const callout of document.querySelectorAll('.settings-callout')) {
      const text = callout.querySelector('.callout-text').getBoundingClientRect();
      const buttons = callout.querySelector('.callout-actions')?.getBoundingClientRect();
      if (buttons && !apart(text, buttons)) faults.push('a callout\'s text and buttons overlap');
    }
    return faults;
  });
}

test('every tab at 1120 × 740 and 860 × 580: screenshots kept, nothing overlaps or is cut', { timeout: 120_000 }, async () => {
  for (const viewport of SIZES) {
    const app = await openSettings({
      viewport,
      ini: { upscaler: 'xess', frame_generation: '2x', frame_generator: 'xess', upscaler_sharpening: '0.5', hdr: 'on' },
      config: settingsConfig({ launch: { vsync: true, streamBudget: 4096 } }),
    });
    try {
      await app.page.evaluate(() => {
        const P = window.__SORVANE_PAGE__;
        P.state.runtimeStatuses = [{ id: 'xess', status: 'Missing' }, { id: 'streamline', status: 'Missing' }];
        P.state.runtimeStatusesKnown = true;
      });
      const size = `${viewport.width}x${viewport.height}`;
      for (const tab of TABS) {
        await app.page.click(`#settings-tab-${tab}`);
        await app.settled();
        assert.deepEqual(await layoutFaults(app), [], `${tab} at ${size}`);
        await shootPages(app, `settings-${tab}-${size}`, MAX_PAGES);
      }
      // The untested groups, opened by a search.
      await app.page.fill('#setting-search', 'water');
      await app.settled();
      assert.deepEqual(await layoutFaults(app), [], `advanced search at ${size}`);
      await shootPages(app, `settings-advanced-search-${size}`, MAX_PAGES);
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  }
});
