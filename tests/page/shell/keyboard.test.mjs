// Keyboard shortcuts: Ctrl+K and the arrow, Home and End keys in the tab list.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { openReady } from './fixtures.mjs';

const current = (app) => app.page.getAttribute('#app-frame', 'data-tab');
const focused = (app) => app.page.evaluate(() => document.activeElement && document.activeElement.id);

test('Ctrl+K and Cmd+K open Settings at the advanced tab', { timeout: 30_000 }, async () => {
  const app = await openReady();
  try {
    for (const combo of ['Control+k', 'Control+K', 'Meta+k']) {
      await app.page.click('#tab-Play');
      await app.page.evaluate(() => { window.__SORVANE_PAGE__.state.settingsTab = 'graphics'; });
      await app.page.keyboard.press(combo);
      assert.equal(await current(app), 'Settings', combo);
      assert.equal(await app.page.evaluate(() => window.__SORVANE_PAGE__.state.settingsTab), 'advanced', combo);
    }
    // Already on Settings: the view is rendered again with the advanced tab.
    await app.page.evaluate(() => {
      const P = window.__SORVANE_PAGE__;
      P.state.settingsTab = 'game';
      P.views.Settings.render = () => `<p id="tab-shown">${P.state.settingsTab}</p>`;
    });
    await app.page.keyboard.press('Control+k');
    assert.equal(await app.page.textContent('#tab-shown'), 'advanced');
    assert.equal(await current(app), 'Settings');
  } finally {
    await app.close();
  }
});

test('arrow keys, Home and End move between the six views and wrap round', { timeout: 30_000 }, async () => {
  const app = await openReady();
  try {
    await app.page.focus('#tab-Play');
    const steps = [
      ['ArrowLeft', 'Console'], ['ArrowRight', 'Play'], ['ArrowDown', 'Setup'], ['ArrowRight', 'Settings'],
      ['ArrowUp', 'Setup'], ['End', 'Console'], ['ArrowDown', 'Play'], ['Home', 'Play'], ['End', 'Console'],
      ['Home', 'Play'],
    ];
    for (const [key, view] of steps) {
      await app.page.keyboard.press(key);
      assert.equal(await current(app), view, `${key} → ${view}`);
      assert.equal(await focused(app), `tab-${view}`, `${key}: focus on the new tab`);
    }
    // Outside the tab list the keys are left alone.
    await app.page.focus('#hero-status-pill');
    await app.page.keyboard.press('ArrowRight');
    assert.equal(await current(app), 'Play');
  } finally {
    await app.close();
  }
});

test('an active key capture takes keys before the shortcuts', { timeout: 30_000 }, async () => {
  const app = await openReady();
  try {
    await app.page.evaluate(() => {
      const P = window.__SORVANE_PAGE__;
      window.captured = [];
      P.features.keyCaptureActive = () => true;
      P.features.handleCaptureEvent = (e) => { window.captured.push(e.type); e.preventDefault(); return true; };
    });
    await app.page.keyboard.press('Control+k');
    assert.equal(await current(app), 'Play');
    assert.deepEqual([...new Set(await app.page.evaluate(() => window.captured))], ['keydown']);
  } finally {
    await app.close();
  }
});
