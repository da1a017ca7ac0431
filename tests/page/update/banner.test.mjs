// The update banner and the version button against the fake back end: silent and manual checks, the
// offer, "Later", the install guards, the progress texts and a failed install.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { noticeText, openReady, text } from '../shell/fixtures.mjs';

function page(app, fn, arg) {
  return app.page.evaluate(fn, arg);
}

// Waits for a condition in the page, polled from here: the page's own timers stand still under the fake clock.
// The limit guards against a hang on a loaded machine; it is no speed limit.
async function until(app, fn, arg) {
  for (const end = Date.now() + 20_000; Date.now() < end;) {
    if (await app.page.evaluate(fn, arg)) return;
    await new Promise((r) => setTimeout(r, 25));
  }
  throw new Error(`The page never reached: ${fn}`);
}

const MiB = 1024 ** 2;
const noUpdate = { currentVersion: '0.3.0-pre', latestVersion: '0.3.0-pre', updateAvailable: false, assetSize: 0, source: 'GitHub' };
const available = { ...noUpdate, latestVersion: '0.4.0', updateAvailable: true, assetSize: 40 * MiB, source: 'GitHub' };

async function openWith(reply, options = {}) {
  let answer = reply;
  const app = await openReady({
    // The silent check is due 1.2 s after the start: the clock stands still until a test moves it.
    clock: { paused: true },
    ...options,
    handlers: { check_update: () => (typeof answer === 'function' ? answer() : answer), ...(options.handlers ?? {}) },
  });
  app.setCheckReply = (r) => { answer = r; };
  return app;
}

async function silentCheck(app) {
  await app.clock.runFor(1300);
  await app.waitForCall('check_update');
  await app.settled();
}

function bannerTexts(app) {
  return page(app, () => {
    const b = document.getElementById('update-banner');
    if (b.hidden) return null;
    return {
      title: b.querySelector('.update-title')?.textContent ?? '',
      detail: b.querySelector('.update-detail')?.textContent ?? null,
      buttons: [...b.querySelectorAll('button')].map((x) => [x.textContent, x.disabled]),
      track: b.querySelector('.update-track')?.className ?? null,
      fill: b.querySelector('.update-fill')?.getAttribute('style') ?? null,
    };
  });
}

test('checks: a silent one without an update shows nothing, a manual one says it is up to date', { timeout: 30_000 }, async () => {
  const app = await openWith(noUpdate);
  try {
    assert.equal(await text(app, '#rail-update-btn'), 'v0.3.0-pre');
    await silentCheck(app);
    assert.equal(await noticeText(app), '');
    assert.equal(await bannerTexts(app), null);
    assert.equal(await app.page.getAttribute('#rail-update-btn', 'title'), 'SORVANE v0.3.0-pre — click to check for updates');

    const held = app.hold('check_update');
    await app.page.click('#rail-update-btn');
    const call = await held.next();
    held.release();
    assert.equal(await app.page.isDisabled('#rail-update-btn'), true);
    assert.equal(await text(app, '#rail-update-btn'), 'v0.3.0-pre…');
    call.resolve({ ...noUpdate, currentVersion: '0.3.0-pre.2' });
    await until(app, () => !document.getElementById('rail-update-btn').disabled);
    assert.equal(await noticeText(app), 'SORVANE v0.3.0-pre.2 is up to date.');

    // failures: silent ones show nothing, manual ones their error text
    app.setCheckReply(() => { throw 'https://api.example/releases returned HTTP 503'; });
    await page(app, () => window.__SORVANE_PAGE__.features.checkForUpdate(false));
    assert.equal(await noticeText(app), 'SORVANE v0.3.0-pre.2 is up to date.');
    await app.page.click('#rail-update-btn');
    await until(app, () => document.querySelector('.notice-text')?.textContent === 'https://api.example/releases returned HTTP 503');
    assert.equal(await app.page.isEnabled('#rail-update-btn'), true);
  } finally {
    await app.close();
  }
});

test('an offered update: banner texts, "Later", and the version button bringing it back without a query', { timeout: 30_000 }, async () => {
  const app = await openWith(available);
  try {
    await silentCheck(app);
    assert.deepEqual(await bannerTexts(app), {
      title: 'SORVANE v0.4.0 is available',
      detail: 'Installed v0.3.0-pre · 40 MiB · Verified with SHA-256 from GitHub',
      buttons: [['Later', false], ['Update & Restart', false]],
      track: null,
      fill: null,
    });
    assert.equal(await text(app, '#rail-update-btn'), 'Update v0.4.0');
    assert.equal(await app.page.getAttribute('#rail-update-btn', 'class'), 'top-ver-btn has-update');
    assert.equal(await app.page.getAttribute('#rail-update-btn', 'title'), 'SORVANE v0.4.0 is available — click to install');

    await app.page.click('[data-action="dismiss-update"]');
    assert.equal(await bannerTexts(app), null);
    assert.equal(await text(app, '#rail-update-btn'), 'Update v0.4.0');
    const checks = app.callsTo('check_update').length;
    await app.page.click('#rail-update-btn');
    assert.equal((await bannerTexts(app)).title, 'SORVANE v0.4.0 is available');
    assert.equal(app.callsTo('check_update').length, checks);

    // a later check without size or source
    app.setCheckReply({ ...available, assetSize: 0, source: '' });
    await app.page.click('#rail-update-btn');
    await app.settled();
    assert.equal((await bannerTexts(app)).detail, 'Installed v0.3.0-pre · Verified with SHA-256 from GitHub');
  } finally {
    await app.close();
  }
});

test('install guards: during a run or a runtime installation nothing is sent', { timeout: 30_000 }, async () => {
  const app = await openWith(available, { handlers: { install_update: () => null } });
  try {
    await silentCheck(app);
    await app.emit('process-status', { kind: 'play', active: true, message: 'Game running', done: null, total: null, failed: false });
    assert.deepEqual((await bannerTexts(app)).buttons, [['Later', false], ['Update & Restart', true]]);
    await page(app, () => window.__SORVANE_PAGE__.features.redrawUpdate());
    await page(app, () => document.querySelector('[data-action="install-update"]').removeAttribute('disabled'));
    await app.page.click('[data-action="install-update"]');
    assert.equal(await noticeText(app), 'Stop SORVANE before installing an update.');
    assert.equal(await page(app, () => window.__SORVANE_PAGE__.state.updateInstalling), false);

    await app.emit('process-status', { kind: 'play', active: false, message: 'Game stopped', done: null, total: null, failed: false });
    await page(app, () => {
      const P = window.__SORVANE_PAGE__;
      P.state.installRunning = true;
      P.refreshStatus();
      document.querySelector('[data-action="install-update"]').removeAttribute('disabled');
    });
    await app.page.click('[data-action="install-update"]');
    assert.equal(await noticeText(app), 'Wait for runtime installation to finish before updating.');
    assert.equal(app.callsTo('install_update').length, 0);
  } finally {
    await app.close();
  }
});

test('installing: progress texts and tracks by stage, then a failure back to the offer', { timeout: 30_000 }, async () => {
  const app = await openWith(available);
  try {
    await silentCheck(app);
    const held = app.hold('install_update');
    await app.page.click('[data-action="install-update"]');
    const call = await held.next();
    held.release();
    assert.deepEqual(call.args, { kelnExe: '/games/sorvane/sorvane.exe' });
    assert.deepEqual(await bannerTexts(app), {
      title: 'Starting update…', detail: null, buttons: [], track: 'update-track indeterminate', fill: null,
    });
    assert.equal(await text(app, '#rail-status-text'), 'Updating…');
    assert.equal(await text(app, '#rail-update-btn'), 'Updating…');
    assert.equal(await app.page.isDisabled('#rail-update-btn'), true);
    assert.equal(await app.page.isDisabled('#topbar-launch'), true);
    assert.equal(await app.page.isDisabled('[data-process="shaders"]'), true);

    const progress = (p) => app.emit('update-progress', { stage: 'downloading', message: 'Downloading sorvane-win64.zip', bytes: 0, total: null, ...p });
    await progress({ bytes: 5 * MiB, total: null });
    assert.deepEqual(await bannerTexts(app), {
      title: 'Downloading sorvane-win64.zip', detail: '5 MiB', buttons: [], track: 'update-track indeterminate', fill: null,
    });
    await progress({ bytes: 12 * MiB, total: 40 * MiB });
    const known = await bannerTexts(app);
    assert.deepEqual([known.detail, known.track, known.fill], ['12 MiB / 40 MiB (30%)', 'update-track', 'width: 30%']);
    await progress({ bytes: 0, total: null });
    assert.equal((await bannerTexts(app)).detail, null);
    await app.emit('update-progress', { stage: 'verifying', message: '', bytes: 40 * MiB, total: 40 * MiB });
    const verifying = await bannerTexts(app);
    assert.deepEqual([verifying.title, verifying.detail, verifying.fill], ['Preparing update…', null, 'width: 100%']);

    call.reject('SHA-256 mismatch for sorvane-win64.zip');
    await until(app, () => !window.__SORVANE_PAGE__.state.updateInstalling);
    assert.equal(await noticeText(app), 'SHA-256 mismatch for sorvane-win64.zip');
    assert.equal((await bannerTexts(app)).title, 'SORVANE v0.4.0 is available');
    assert.equal(await text(app, '#rail-status-text'), 'Ready to play');
    assert.equal(await app.page.isEnabled('#topbar-launch'), true);
  } finally {
    await app.close();
  }
});
