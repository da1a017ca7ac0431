// Runs from the Play view against the fake back end: the start order, the live panel and shader drawer
// fed by events, the end of a run and its notices, and stopping.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { noticeText, openReady, text } from '../shell/fixtures.mjs';

function page(app, fn, arg) {
  return app.page.evaluate(fn, arg);
}

const status = (over) => ({ kind: 'play', active: true, message: 'Game running', done: null, total: null, failed: false, ...over });
const logLines = (...texts) => texts.map((t) => ({ source: 'stdout', text: t }));

test('Play sends waiting settings first and starts only after both save chains have settled', { timeout: 30_000 }, async () => {
  const app = await openReady({ handlers: { start_process: () => null } });
  try {
    await app.settled();
    const config = app.hold('save_config');
    const settings = app.hold('save_settings');
    await page(app, () => {
      const P = window.__SORVANE_PAGE__;
      P.setLaunchOption('perfOverlay', true);
      // a slider's change waits for the slider to rest: Play sends it at once
      P.setSettingValue('upscaler', 'fsr', 'Upscaler', 60_000);
    });
    const configCall = await config.next();
    await app.page.click('#topbar-launch');
    const settingsCall = await settings.next();
    assert.deepEqual(settingsCall.args.changes, { upscaler: 'fsr' });
    assert.equal(await text(app, '#topbar-launch'), 'Starting…');
    assert.equal(await text(app, '#rail-status-text'), 'Starting…');

    settingsCall.resolve({ upscaler: 'fsr' });
    await app.page.waitForTimeout(150);
    assert.equal(app.callsTo('start_process').length, 0, 'the config chain is still busy');
    configCall.reject('Replacing launcher-config.json: disk full');
    const start = await app.waitForCall('start_process');
    assert.deepEqual(Object.keys(start.args).sort(), ['changes', 'config', 'kind']);
    assert.equal(start.args.kind, 'play');
    assert.deepEqual(start.args.changes, {});
    assert.equal(start.args.config.launch.perfOverlay, true);
    assert.equal(start.args.config.paths.kelnExe, '/games/sorvane/sorvane.exe');
    const order = app.calls.filter((c) => ['save_config', 'save_settings', 'start_process'].includes(c.cmd)).map((c) => c.cmd);
    assert.deepEqual(order, ['save_config', 'save_settings', 'start_process']);
    await app.settled();
    // the failed save keeps its own notice; the start went ahead
    assert.equal(await noticeText(app), 'Replacing launcher-config.json: disk full');
    assert.equal(await text(app, '#topbar-launch'), 'Play');
  } finally {
    await app.close();
  }
});

test('a refused start shows its error and keeps no run state; a second press while starting is ignored', { timeout: 30_000 }, async () => {
  const app = await openReady();
  try {
    await app.settled();
    const held = app.hold('start_process');
    await app.page.click('#topbar-launch');
    const call = await held.next();
    await page(app, () => document.querySelector('[data-process="shaders"]').click());
    await app.page.waitForTimeout(100);
    assert.equal(app.callsTo('start_process').length, 1);
    call.reject('Runtime installation is in progress');
    await app.page.waitForFunction(() => !window.__SORVANE_PAGE__.state.runStarting);
    assert.equal(await noticeText(app), 'Runtime installation is in progress');
    assert.equal(await page(app, () => window.__SORVANE_PAGE__.state.sessionTelemetry.startedAt), null);
    assert.equal(await text(app, '#rail-status-text'), 'Ready to play');
    assert.equal(await app.page.isEnabled('#topbar-launch'), true);
  } finally {
    await app.close();
  }
});

test('a play run: live panel and chip from the output, the runtime line, then the end notice', { timeout: 30_000 }, async () => {
  const app = await openReady({ clock: true, handlers: { start_process: () => null } });
  try {
    await app.settled();
    assert.equal(await app.page.isHidden('#hero-telemetry'), true);
    // the page's clock stands still from here on: only runFor moves it
    await app.clock.pauseAt(await app.page.evaluate(() => Date.now() + 1000));
    await app.emit('process-status', status({ message: 'Starting Play' }));
    await app.emit('process-status', status());
    assert.equal(await app.page.isVisible('#hero-telemetry'), true);
    assert.equal(await text(app, '#topbar-title'), 'Playing GTA VI');
    assert.equal(await text(app, '#topbar-launch'), 'Stop');
    assert.equal(await text(app, '#telemetry-fps'), '—');

    await app.emit('process-log', logLines('Sorvane runtime workers=6', 'noise', '59.6 fps, 16.8 ms/frame'));
    assert.equal(await text(app, '#telemetry-fps'), '59.6fps');
    assert.equal(await text(app, '#telemetry-frame-ms'), '16.8ms');
    assert.equal(await text(app, '#telemetry-runtime'), 'Workers 6 · Game async off (worker limit) · ReBAR writes not observed');
    assert.equal(await text(app, '#topbar-live-label'), 'Running 00:00 · 60 FPS');

    await app.clock.runFor(65_000);
    assert.equal(await text(app, '#telemetry-session'), '01:05');
    assert.equal(await text(app, '#topbar-live-label'), 'Running 01:05 · 60 FPS');

    const loads = app.callsTo('load_settings').length;
    await app.emit('process-status', status({ active: false, message: 'Play finished' }));
    assert.equal(await app.page.isHidden('#hero-telemetry'), true);
    assert.equal(await noticeText(app), 'Play finished');
    assert.equal(await app.page.isVisible('#notice.error'), false);
    assert.equal(await text(app, '#rail-status-text'), 'Ready to play');
    await app.settled();
    assert.ok(app.callsTo('load_settings').length > loads, 'a play run ends with a settings reload');

    // the next run starts with fresh telemetry
    await app.emit('process-status', status());
    assert.equal(await text(app, '#telemetry-fps'), '—');
    assert.equal(await text(app, '#telemetry-runtime'), 'Workers … · Game async waiting · ReBAR writes not observed');
  } finally {
    await app.close();
  }
});

test('a shaders run: the drawer takes the status numbers over the parsed ones; pipelines add up', { timeout: 30_000 }, async () => {
  const app = await openReady();
  try {
    await app.settled();
    const shaders = (over) => status({ kind: 'shaders', message: 'Preparing shaders', ...over });
    await app.emit('process-status', shaders({ message: 'Starting Prepare Shaders' }));
    assert.equal(await app.page.isVisible('#shader-drawer'), true);
    assert.equal(await text(app, '#shader-msg'), 'Scanning game shader archives (~1–2 min on first pass)…');
    assert.equal(await text(app, '#shader-pct'), '…');
    assert.equal(await app.page.getAttribute('#shader-track', 'class'), 'shader-track indeterminate');
    assert.equal(await text(app, '#topbar-launch'), 'Cancel');

    await app.emit('process-log', logLines('PROGRESS 10/400', '12 pipelines', '12 pipelines', 'cached=1234', '59.6 fps'));
    assert.equal(await text(app, '#shader-msg'), 'Translating shaders · 10 / 400');
    assert.equal(await text(app, '#shader-pipelines'), '24');
    assert.equal(await text(app, '#shader-cached'), (1234).toLocaleString());
    assert.equal(await page(app, () => window.__SORVANE_PAGE__.state.sessionTelemetry.fps), null);

    await app.emit('process-status', shaders({ done: 50, total: 200 }));
    assert.equal(await text(app, '#shader-msg'), 'Translating shaders · 50 / 200');
    assert.equal(await text(app, '#shader-pct'), '25%');
    assert.equal(await text(app, '#shader-translated'), '50 / 200');
    assert.equal(await app.page.getAttribute('#shader-track', 'aria-valuenow'), '25');
    assert.equal(await app.page.getAttribute('#shader-track .shader-fill', 'style'), 'width: 25%;');
    assert.equal(await text(app, '#topbar-live-label'), 'Shaders 25%');
    await app.emit('process-log', logLines('pipelines=30'));
    assert.equal(await text(app, '#shader-pipelines'), '30');

    // the drawer's Cancel stops the run
    const held = app.hold('stop_process');
    await app.page.click('#shader-cancel');
    const stop = await held.next();
    assert.equal(await app.page.isDisabled('#shader-cancel'), true);
    assert.equal(await text(app, '#topbar-launch'), 'Canceling…');
    assert.equal(await text(app, '#rail-status-text'), 'Stopping…');
    stop.resolve(null);
    await app.settled();
    assert.equal(await text(app, '#topbar-launch'), 'Canceling…', 'stopping lasts until the final status');
    await app.emit('process-status', shaders({ active: false, message: 'Game stopped' }));
    assert.equal(await app.page.isHidden('#shader-drawer'), true);
    assert.equal(await text(app, '#topbar-launch'), 'Play');
    assert.equal(await noticeText(app), 'Game stopped');
  } finally {
    await app.close();
  }
});

test('a failed stop gives the Stop button back with the error', { timeout: 30_000 }, async () => {
  const app = await openReady({ handlers: { stop_process: () => { throw 'No run is active'; } } });
  try {
    await app.settled();
    await app.emit('process-status', status());
    await app.page.click('#topbar-launch');
    await app.page.waitForFunction(() => document.querySelector('.notice-text')?.textContent === 'No run is active');
    assert.equal(await text(app, '#topbar-launch'), 'Stop');
    assert.equal(await app.page.isEnabled('#topbar-launch'), true);
    assert.equal(await page(app, () => window.__SORVANE_PAGE__.state.runStopping), false);
  } finally {
    await app.close();
  }
});

test('failed runs: the crash notice with its actions, and an empty message that only clears the notice', { timeout: 30_000 }, async () => {
  const app = await openReady();
  try {
    await app.settled();
    await page(app, () => {
      window.__SORVANE_PAGE__.state.pcChecks = [
        { id: 'pagefile', title: 'Pagefile', status: 'bad', detail: 'The pagefile is fixed at 2 GB.', fix: 'pagefile-system', admin: true, reboot: true },
      ];
    });
    await app.emit('process-status', status());
    await app.emit('process-status', status({ active: false, failed: true, message: 'memory allocation failed (os error 1455)' }));
    assert.equal(await noticeText(app), 'Windows ran out of virtual memory / pagefile (os error 1455): The pagefile is fixed at 2 GB. Click below to set your pagefile to System Managed, then restart Windows.');
    assert.equal(await app.page.isVisible('#notice.error'), true);
    const buttons = await page(app, () => [...document.querySelectorAll('#notice .notice-actions button')]
      .map((b) => [b.textContent, b.dataset.action, b.classList.contains('primary')]));
    assert.deepEqual(buttons, [
      ['Set Pagefile to System Managed', 'setup-apply-all', true],
      ['Open PC Setup', 'notice-open-setup', false],
      ['Open Logs Folder', 'open-logs', false],
    ]);
    assert.equal(await text(app, '#rail-status-text'), 'Last run failed');

    await app.emit('process-status', status());
    await app.emit('process-status', status({ active: false, failed: true, message: '' }));
    assert.equal(await noticeText(app), '');
    assert.equal(await text(app, '#rail-status-text'), 'Last run failed');
    assert.equal(await app.page.getAttribute('#rail-status-dot', 'class'), 'status-dot danger');
  } finally {
    await app.close();
  }
});
