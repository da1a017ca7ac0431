// Keyboard use of the PC Setup, Runtimes and Mods views: Tab reaches every enabled control of the view,
// and each shows a focus ring.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { foundProfile, modEntry, modList, openPanels, statuses } from './fixtures.mjs';

// Tabs from the view's first control until focus leaves the pane; gives the controls reached, each with
// whether a focus ring showed (its own outline, or a switch's track).
async function tabThroughPane(app) {
  await app.page.evaluate(() => {
    const pane = document.getElementById('pane');
    pane.setAttribute('tabindex', '-1');
    pane.focus();
    pane.removeAttribute('tabindex');
  });
  const reached = [];
  for (let i = 0; i < 80; i++) {
    await app.page.keyboard.press('Tab');
    const step = await app.page.evaluate(() => {
      const el = document.activeElement;
      if (!el || !document.getElementById('pane').contains(el)) return null;
      const ringOf = (node) => {
        const style = getComputedStyle(node);
        return style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0;
      };
      const track = el.matches('.switch input') ? el.nextElementSibling : null;
      const key = el.getAttribute('data-action') || el.getAttribute('data-runtime') || el.getAttribute('data-mod-toggle')
        || el.getAttribute('data-dravik-opt') || el.getAttribute('data-mod-remove') || el.getAttribute('aria-label') || el.textContent.trim();
      return { key, ring: track ? ringOf(track) : ringOf(el) };
    });
    if (!step) break;
    reached.push(step);
  }
  const controls = await app.page.evaluate(() => [...document.querySelectorAll('#pane button, #pane input')]
    .filter((el) => !el.disabled && el.getClientRects().length > 0).length);
  return { reached, controls };
}

test('Tab reaches every enabled control of the three views, each with a focus ring', { timeout: 60_000 }, async () => {
  const app = await openPanels({
    handlers: {
      pc_checks: () => [{ id: 'pagefile', title: 'Pagefile', status: 'bad', detail: 'small', fix: 'Set pagefile', admin: true, reboot: true }],
      find_saves: () => [{ dataDir: '/old/data', label: 'Ashmoor', slots: 1, newest: 1765000000 }],
      inspect_dravik_profile: () => foundProfile(),
      runtime_status: () => statuses({ dlss: 'Missing' }),
      list_mods: () => modList([modEntry('A.dll', { position: 1 }), modEntry('B.asi', { position: 2 })]),
    },
  });
  try {
    for (const view of ['Setup', 'Runtimes', 'Mods']) {
      await app.page.click(`#tab-${view}`);
      await app.settled();
      const { reached, controls } = await tabThroughPane(app);
      assert.ok(controls > 4, `${view}: ${controls} controls`);
      assert.equal(reached.length, controls, `${view}: ${reached.map((r) => r.key).join(', ')}`);
      assert.deepEqual(reached.filter((r) => !r.ring).map((r) => r.key), [], `${view}: controls without a focus ring`);
    }
  } finally {
    await app.close();
  }
});
