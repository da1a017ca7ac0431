// Start-up: the order of the first calls, the first-run view, failures and the bootstrap notice.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { openPage } from '../lib/harness.mjs';
import { bootstrapReply, configPath, openReady, readyConfig, readyHandlers, text } from './fixtures.mjs';

const EVENTS = ['process-status', 'process-log', 'runtime-progress', 'update-progress'];

test('start-up calls bootstrap, subscribes to all four events, then checks paths, settings and hardware', { timeout: 30_000 }, async () => {
  const app = await openReady({ config: readyConfig({ theme: { preset: 'paper' } }) });
  try {
    const order = app.calls.map((c) => (c.cmd === 'listen' ? `listen:${c.args.event}` : c.cmd));
    const at = (name) => order.indexOf(name);
    assert.equal(order[0], 'bootstrap');
    for (const e of EVENTS) {
      assert.ok(at(`listen:${e}`) > 0, `subscribed to ${e}`);
      assert.ok(at(`listen:${e}`) < at('check_path'), `${e} before the path checks`);
      assert.ok(at(`listen:${e}`) < at('load_settings'), `${e} before the settings load`);
    }
    assert.equal(app.callsTo('check_path').length, 6);
    assert.deepEqual(app.callsTo('check_path').map((c) => c.args.key),
      ['gameDir', 'kelnExe', 'dataDir', 'cacheDir', 'bindings', 'shaderReplace']);
    assert.deepEqual(app.callsTo('load_settings')[0].args, { dataDir: '/games/data' });
    assert.ok(at('hardware_info') > at('load_settings') && at('hardware_info') > at('check_path'));
    for (const e of EVENTS) assert.equal(await app.listenerCount(e), 1);

    // The configured theme is on the root element; the page counts as ready once the checks pass.
    assert.equal(await app.page.getAttribute('html', 'data-theme'), 'paper');
    await app.page.waitForFunction(() => document.getElementById('rail-status-text').textContent === 'Ready to play');
    assert.equal(await text(app, '#topbar-title'), 'Ready to play');
    assert.match(await text(app, '#topbar-meta'), /^SORVANE v0\.3\.0-pre · Quick settings save automatically/);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('nothing is subscribed before bootstrap has replied', { timeout: 30_000 }, async () => {
  const app = await openReady();
  const held = app.hold('bootstrap');
  try {
    await app.page.reload();
    const call = await held.next();
    assert.equal(app.calls.filter((c) => c.cmd === 'listen').length, EVENTS.length, 'only the first load subscribed');
    assert.equal(await app.listenerCount('process-status'), 0);
    const before = app.calls.length;
    await app.page.waitForTimeout(100);
    assert.equal(app.calls.length, before);
    assert.equal(await text(app, '#rail-status-text'), 'Initializing…');
    call.resolve(bootstrapReply());
    await app.waitForCall('hardware_info', { count: 2 });
  } finally {
    await app.close();
  }
});

test('first start opens PC Setup and marks the setup seen; the next start opens Play', { timeout: 30_000 }, async () => {
  const app = await openReady({ storage: {} });
  try {
    await app.page.waitForFunction(() => document.getElementById('tab-Setup').getAttribute('aria-selected') === 'true');
    assert.equal(await app.page.getAttribute('#app-frame', 'data-tab'), 'Setup');
    assert.equal(await text(app, '#topbar-title'), 'PC Setup');
    assert.equal(await app.page.evaluate(() => localStorage.getItem('sorvane.setupSeen')), '1');

    await app.reload();
    await app.waitForCall('hardware_info', { count: 2 });
    assert.equal(await app.page.getAttribute('#app-frame', 'data-tab'), 'Play');
    assert.equal(await app.page.getAttribute('#tab-Play', 'aria-selected'), 'true');
    assert.equal(await app.page.getAttribute('#tab-Play', 'tabindex'), '0');
    assert.equal(await app.page.getAttribute('#tab-Setup', 'tabindex'), '-1');
  } finally {
    await app.close();
  }
});

test('a failed bootstrap leaves the shell as it was and shows the error', { timeout: 30_000 }, async () => {
  const app = await openPage({ handlers: { ...readyHandlers(), bootstrap: () => { throw 'Reading the configuration failed'; } } });
  try {
    await app.page.waitForSelector('#notice.error:not([hidden])');
    assert.equal(await text(app, '.notice-text'), 'Reading the configuration failed');
    assert.equal(app.calls.filter((c) => c.cmd === 'listen').length, 0);
    assert.equal(await text(app, '#rail-status-text'), 'Initializing…');
  } finally {
    await app.close();
  }
});

test('a bootstrap notice shows as an error with the configuration path on its own line, as text', { timeout: 30_000 }, async () => {
  const notice = 'Reading launcher-config.json: <b>expected</b> "value" at line 1';
  const app = await openReady({ handlers: { bootstrap: () => bootstrapReply(readyConfig(), notice) } });
  try {
    const el = app.page.locator('#notice');
    assert.equal(await el.getAttribute('class'), 'notice error');
    assert.equal(await text(app, '.notice-text'), `${notice}\n${configPath}`);
    assert.equal(await app.page.locator('.notice-text b').count(), 0);
    const lines = await app.page.evaluate(() => {
      const r = document.querySelector('.notice-text').getClientRects();
      return Math.round(r[0].height / parseFloat(getComputedStyle(document.querySelector('.notice-text')).lineHeight));
    });
    assert.equal(lines, 2);
  } finally {
    await app.close();
  }
});

test('a failed hardware query shows its error text', { timeout: 30_000 }, async () => {
  const app = await openReady({ handlers: { hardware_info: () => { throw 'No adapters'; } } });
  try {
    await app.page.waitForSelector('#notice.error:not([hidden])');
    assert.equal(await text(app, '.notice-text'), 'No adapters');
  } finally {
    await app.close();
  }
});
