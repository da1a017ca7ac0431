// Window buttons, the maximized state, drag regions, the donation link and the tab badges.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { openReady, text } from './fixtures.mjs';

test('window buttons reach the window; maximize shows the restore button and drops the border', { timeout: 30_000 }, async () => {
  let maximized = false;
  const app = await openReady({
    handlers: {
      'plugin:window|toggle_maximize': () => { maximized = !maximized; return null; },
      'plugin:window|is_maximized': () => maximized,
    },
  });
  try {
    const maxButton = async () => app.page.evaluate(() => {
      const b = document.getElementById('win-max-btn');
      return { label: b.getAttribute('aria-label'), title: b.title, frame: document.getElementById('app-frame').classList.contains('is-maximized') };
    });
    assert.deepEqual(await maxButton(), { label: 'Maximize window', title: 'Maximize', frame: false });
    await app.page.click('#win-max-btn');
    await app.page.waitForFunction(() => document.getElementById('app-frame').classList.contains('is-maximized'));
    assert.deepEqual(await maxButton(), { label: 'Restore window', title: 'Restore', frame: true });
    await app.page.click('#win-max-btn');
    await app.page.waitForFunction(() => !document.getElementById('app-frame').classList.contains('is-maximized'));
    assert.deepEqual(await maxButton(), { label: 'Maximize window', title: 'Maximize', frame: false });

    await app.page.click('[data-action="win-min"]');
    await app.page.click('[data-action="win-close"]');
    await app.waitForCall('plugin:window|close');
    assert.equal(app.callsTo('plugin:window|minimize').length, 1);
    assert.equal(app.callsTo('plugin:window|toggle_maximize').length, 2);

    await app.page.click('#top-bmc-btn');
    assert.deepEqual((await app.waitForCall('open_link')).args, { name: 'bmc' });
    // The silent update check shortly after start marks the version button busy ("…") until it is
    // answered; on a slow machine the test gets here while it is in flight.
    await app.waitForCall('check_update');
    await app.page.waitForFunction(() => !document.getElementById('rail-update-btn').disabled);
    assert.equal(await text(app, '#rail-update-btn'), 'v0.3.0-pre');
  } finally {
    await app.close();
  }
});

test('the bar, the brand area and the brand pill move the window; its buttons and tabs do not', { timeout: 30_000 }, async () => {
  const app = await openReady();
  try {
    const drags = () => app.callsTo('plugin:window|start_dragging').length;
    for (const selector of ['.brand-pill', '.top-spacer']) {
      const before = drags();
      await app.page.locator(selector).dispatchEvent('mousedown', { button: 0, detail: 1 });
      await app.waitForCall('plugin:window|start_dragging', { count: before + 1 });
    }
    const before = drags();
    for (const selector of ['#tab-Mods', '#brand-home', '#top-bmc-btn', '#hero-status-pill']) {
      await app.page.locator(selector).dispatchEvent('mousedown', { button: 0, detail: 1 });
    }
    await app.page.waitForTimeout(100);
    assert.equal(drags(), before);
    await app.page.locator('.top-spacer').dispatchEvent('mousedown', { button: 0, detail: 2 });
    await app.waitForCall('plugin:window|internal_toggle_maximize');

    // The brand button goes home.
    await app.page.click('#tab-Mods');
    await app.page.click('#brand-home');
    assert.equal(await app.page.getAttribute('#app-frame', 'data-tab'), 'Play');
  } finally {
    await app.close();
  }
});

test('the Runtimes badge counts packages that are not verified; the Console dot shows a run', { timeout: 30_000 }, async () => {
  const app = await openReady();
  try {
    const badge = () => app.page.evaluate(() => {
      const b = document.getElementById('nav-badge-runtimes');
      return b.hidden ? null : b.textContent;
    });
    const set = (statuses, known = true) => app.page.evaluate(([s, k]) => {
      const P = window.__SORVANE_PAGE__;
      P.state.runtimeStatuses = s;
      P.state.runtimeStatusesKnown = k;
      P.refreshStatus();
    }, [statuses, known]);
    const pkg = (id, status) => ({ id, title: id, detail: '', folder: '', status, missing: [], mismatched: [] });

    assert.equal(await badge(), null);
    await set([pkg('sdl', 'Missing'), pkg('dlss', 'Installed'), pkg('fsr', 'Verified')], false);
    assert.equal(await badge(), null, 'hidden until a list has arrived');
    await set([pkg('sdl', 'Missing'), pkg('dlss', 'Installed'), pkg('fsr', 'Verified')]);
    assert.equal(await badge(), '2');
    await set([pkg('fsr', 'Verified')]);
    assert.equal(await badge(), null);
    await set([]);
    assert.equal(await badge(), null);

    await set([pkg('sdl', 'Missing'), pkg('fsr', 'Verified'), pkg('xess', 'Verified')]);
    await app.page.click('#tab-Runtimes');
    assert.equal(await text(app, '#topbar-meta'), '2 / 3 verified · SHA-256');
    assert.equal(await app.page.isHidden('#nav-dot-console'), true);
    await app.emit('process-status', { kind: 'play', active: true, message: 'Game running', done: null, total: null, failed: false });
    assert.equal(await app.page.isVisible('#nav-dot-console'), true);
  } finally {
    await app.close();
  }
});
