// The status pill and its live chip: one row per state, the pill's target view, the hero texts.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { openReady, readyConfig, text } from './fixtures.mjs';

async function pill(app) {
  return app.page.evaluate(() => {
    const chip = document.getElementById('topbar-live-chip');
    return {
      dot: document.getElementById('rail-status-dot').className.replace('status-dot ', ''),
      text: document.getElementById('rail-status-text').textContent,
      chip: chip.hidden ? null : document.getElementById('topbar-live-label').textContent,
      title: document.getElementById('topbar-title').textContent,
      play: document.getElementById('topbar-launch').textContent,
      consoleDot: !document.getElementById('nav-dot-console').hidden,
    };
  });
}

function setState(app, values) {
  return app.page.evaluate((v) => {
    const P = window.__SORVANE_PAGE__;
    Object.assign(P.state, v);
    P.refreshStatus();
  }, values);
}

const status = (kind, active, extra = {}) => ({ kind, active, message: '', done: null, total: null, failed: false, ...extra });

test('the pill follows the run, install and setup states, first matching row first', { timeout: 30_000 }, async () => {
  const app = await openReady({ clock: true });
  try {
    await app.page.waitForFunction(() => window.__SORVANE_PAGE__.state.ready === true);
    assert.deepEqual(await pill(app), {
      dot: 'ok', text: 'Ready to play', chip: null, title: 'Ready to play', play: 'Play', consoleDot: false,
    });

    // The page's clock stands still from here, so the run's elapsed time is exact on a busy machine too.
    await app.clock.pauseAt(await app.page.evaluate(() => Date.now() + 1000));
    await app.emit('process-status', status('play', true, { message: 'Game running' }));
    await app.clock.runFor(65_000);
    let p = await pill(app);
    assert.match(p.chip, /^Running 01:0[45]$/, 'the one-second tick keeps the chip current');
    await setState(app, {});
    p = await pill(app);
    assert.equal(p.text, 'Running · 01:05');
    assert.equal(p.title, 'Playing GTA VI');
    assert.equal(p.play, 'Stop');
    assert.equal(p.consoleDot, true);

    await app.page.evaluate(() => { window.__SORVANE_PAGE__.state.sessionTelemetry.fps = 59.6; });
    await setState(app, {});
    assert.equal((await pill(app)).chip, 'Running 01:05 · 60 FPS');

    await setState(app, { runStopping: true });
    p = await pill(app);
    assert.equal(p.dot, 'warn');
    assert.equal(p.text, 'Stopping…');
    assert.equal(p.play, 'Stopping…');

    await app.emit('process-status', status('play', false, { message: 'Game stopped' }));
    p = await pill(app);
    assert.deepEqual([p.dot, p.text, p.chip, p.play], ['ok', 'Ready to play', null, 'Play']);
    assert.equal(await text(app, '.notice-text'), 'Game stopped');

    await app.emit('process-status', status('shaders', true, { done: 50, total: 200 }));
    p = await pill(app);
    assert.deepEqual([p.text, p.chip, p.title, p.play], ['Shaders · 25%', 'Shaders 25%', 'Preparing shaders', 'Cancel']);
    await app.emit('process-status', status('shaders', true, { done: 10, total: 0 }));
    assert.deepEqual([(await pill(app)).text, (await pill(app)).chip], ['Shaders', 'Shaders']);

    await app.emit('process-status', status('profile', true));
    assert.deepEqual([(await pill(app)).text, (await pill(app)).chip], ['NV Profile…', 'NV Profile…']);

    await app.emit('process-status', status('profile', false, { failed: true, message: '' }));
    p = await pill(app);
    assert.deepEqual([p.dot, p.text, p.chip], ['danger', 'Last run failed', null]);
    assert.equal(await app.page.isHidden('#notice'), true, 'an empty failure message clears the notice');

    await setState(app, { runStarting: true });
    assert.deepEqual([(await pill(app)).dot, (await pill(app)).text, (await pill(app)).play], ['live', 'Starting…', 'Starting…']);
    await setState(app, { runStarting: false, updateInstalling: true });
    assert.equal((await pill(app)).text, 'Updating…');
    await setState(app, { updateInstalling: false, installRunning: true });
    p = await pill(app);
    assert.deepEqual([p.text, p.chip], ['Installing…', 'Installing runtimes…']);
    await app.emit('runtime-progress', { id: 'dlss', message: 'Downloading official archive', bytes: 10, total: 100 });
    assert.equal((await pill(app)).chip, 'Installing · Downloading official archive');
  } finally {
    await app.close();
  }
});

test('pressing the pill shows the Console after a failed run and Play otherwise', { timeout: 30_000 }, async () => {
  const app = await openReady();
  try {
    await app.page.waitForFunction(() => window.__SORVANE_PAGE__.state.ready === true);
    await app.page.click('#tab-Mods');
    await app.page.click('#hero-status-pill');
    assert.equal(await app.page.getAttribute('#app-frame', 'data-tab'), 'Play');

    await app.emit('process-status', status('play', false, { failed: true, message: 'The game exited with code 3' }));
    assert.equal(await app.page.isVisible('#notice.error'), true);
    await app.page.click('#hero-status-pill');
    assert.equal(await app.page.getAttribute('#app-frame', 'data-tab'), 'Console');
    assert.equal(await app.page.getAttribute('#canvas', 'class'), 'canvas is-console');
    assert.equal(await text(app, '#topbar-title'), 'Console');
    assert.equal(await text(app, '#topbar-meta'), '0 lines captured');
  } finally {
    await app.close();
  }
});

test('without the required paths the pill asks for setup and the run buttons stay off', { timeout: 30_000 }, async () => {
  const config = readyConfig({ paths: { gameDir: '', kelnExe: '' } });
  const app = await openReady({ config });
  try {
    await app.page.waitForFunction(() => window.__SORVANE_PAGE__.state.pathStatus.gameDir.detail === 'Not set');
    const p = await pill(app);
    assert.deepEqual([p.dot, p.text, p.title], ['warn', 'Setup required', 'Set up SORVANE']);
    assert.equal(await app.page.isDisabled('#topbar-launch'), true);
    assert.equal(await app.page.getAttribute('#topbar-launch', 'title'), 'Finish setup on the Play page first');
    assert.equal(await app.page.isDisabled('button[data-process="shaders"]'), true);
    assert.match(await text(app, '#topbar-meta'), /^Two steps: point SORVANE at the game/);
  } finally {
    await app.close();
  }
});
