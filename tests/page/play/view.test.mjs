// The Play view's parts against the fake back end: the onboarding card, the quick settings, the two
// offers and the frame-generation install, and the facts bar.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { noticeText, openReady, readyConfig, text } from '../shell/fixtures.mjs';

function page(app, fn, arg) {
  return app.page.evaluate(fn, arg);
}

const PACKAGES = ['agility', 'sdl', 'dlss', 'dlss-rr', 'dlss-int8', 'fsr', 'xess', 'streamline', 'mfg'];
function statuses(over = {}) {
  return PACKAGES.map((id) => ({ id, title: id, detail: '', folder: '', status: over[id] ?? 'Verified', missing: [], mismatched: [] }));
}

// Puts a runtime status list in place as the Runtimes view would on its arrival.
function setStatuses(app, list) {
  return page(app, (l) => {
    const P = window.__SORVANE_PAGE__;
    P.state.runtimeStatuses = l;
    P.state.runtimeStatusesKnown = l !== null;
    if (l === null) P.state.runtimeStatuses = [];
    P.features.renderQuickSettings();
    P.features.renderFactsBar();
  }, list);
}

test('onboarding: the two steps by path state, the data folder warning, then the quick settings once ready', { timeout: 30_000 }, async () => {
  const app = await openReady({
    config: readyConfig({ paths: { kelnExe: '', dataDir: '/nowhere' } }),
    handlers: {
      check_path: ({ key, path }) => {
        if (key === 'gameDir') throw 'game_scarlett_master.exe is not in this folder';
        if (key === 'dataDir' && path === '/nowhere') throw 'This drive does not exist';
        if (path === '' && !['bindings', 'shaderReplace', 'mfgUnlocker'].includes(key)) throw 'Choose an absolute path';
        return null;
      },
    },
  });
  try {
    await app.settled();
    const steps = () => page(app, () => [...document.querySelectorAll('.onboarding-step')].map((s) => ({
      cls: s.className, mark: s.querySelector('.step-mark').textContent, title: s.querySelector('.step-title').textContent,
      detail: s.querySelector('.step-detail').textContent, bad: s.querySelector('.step-detail').classList.contains('is-bad'),
      button: s.querySelector('button').textContent, primary: s.querySelector('button').classList.contains('primary'),
      pick: s.querySelector('button').dataset.pick,
    })));
    assert.equal(await app.page.getAttribute('.onboarding-card', 'aria-label'), 'First-time setup');
    assert.deepEqual(await steps(), [
      { cls: 'onboarding-step now', mark: '1', title: 'Choose your game folder', detail: 'game_scarlett_master.exe is not in this folder', bad: true, button: 'Choose Folder', primary: true, pick: 'gameDir' },
      { cls: 'onboarding-step', mark: '2', title: 'Locate sorvane.exe', detail: 'Found automatically when placed beside the launcher', bad: false, button: 'Browse', primary: false, pick: 'kelnExe' },
    ]);
    assert.equal(await text(app, '.onboarding-warn'), 'Data directory: This drive does not existFix in Game & Paths');
    assert.equal(await app.page.isDisabled('#topbar-launch'), true);
    assert.equal(await app.page.getAttribute('#topbar-launch', 'title'), 'Finish setup on the Play page first');
    assert.equal(await text(app, '#play-facts'), 'RTX 4070 · 12 GiBgta6Checking runtimes…');

    await app.page.click('.onboarding-warn [data-jump-settings="game"]');
    assert.deepEqual(await page(app, () => [window.__SORVANE_PAGE__.state.currentView, window.__SORVANE_PAGE__.state.settingsTab]), ['Settings', 'game']);
  } finally {
    await app.close();
  }
});

test('quick settings: six rows whose controls save like the Settings view', { timeout: 30_000 }, async () => {
  const app = await openReady();
  try {
    await app.settled();
    const labels = await page(app, () => [...document.querySelectorAll('.quick-row .quick-label')].map((l) => l.textContent));
    assert.deepEqual(labels, ['Console profile', 'Resolution', 'Upscaler', 'Frame generation', 'FPS cap', 'Sorvane Engine Optimizations']);
    assert.equal(await app.page.getAttribute('.quick-card', 'aria-label'), 'Quick graphics settings');
    const resolution = await page(app, () => [...document.querySelectorAll('#quick-resolution option')].map((o) => o.textContent));
    assert.deepEqual(resolution, ['Auto (Desktop)', '1280×720', '1600×900', '1920×1080', '2560×1440', '3840×2160']);

    await app.page.click('[data-seg-key="console"][data-seg-value="series-s"]');
    const saved = await app.waitForCall('save_config');
    assert.equal(saved.args.config.launch.console, 'series-s');
    assert.equal(await app.page.getAttribute('[data-seg-key="console"][data-seg-value="series-s"]', 'aria-pressed'), 'true');
    const modes = await page(app, () => [...document.querySelectorAll('#quick-upscaler-mode option')].map((o) => o.value));
    assert.deepEqual(modes, ['default', 'quality', 'balanced'], 'Series S runs no native mode');

    await app.page.click('[data-seg-key="upscaler"][data-seg-value="off"]');
    await app.waitForCall('save_settings');
    assert.equal(await app.page.isDisabled('#quick-upscaler-mode'), true);
    assert.equal(await page(app, () => document.activeElement?.dataset.segValue), 'off', 'the focus stays on the pressed button');

    assert.equal(await app.page.isDisabled('[data-seg-key="frame_generator"][data-seg-value="fsr"]'), true);
    await app.page.click('[data-seg-key="frame_generation"][data-seg-value="2x"]');
    await app.page.click('[data-seg-key="frame_generator"][data-seg-value="fsr"]');
    await app.settled();
    const hint = await page(app, () => [...document.querySelectorAll('.quick-row')][3].querySelector('.quick-hint').textContent);
    assert.equal(hint, 'AMD FSR inserts 1 generated frame (2×) on any GPU.');
    assert.equal(await app.page.isDisabled('[data-seg-key="frame_generation"][data-seg-value="3x"]'), true);
    assert.deepEqual(app.callsTo('save_settings').map((c) => c.args.changes),
      [{ upscaler: 'off' }, { frame_generation: '2x' }, { frame_generator: 'fsr' }]);

    await app.page.click('.quick-row [data-jump-settings="advanced"]');
    assert.equal(await page(app, () => window.__SORVANE_PAGE__.state.settingsTab), 'advanced');
  } finally {
    await app.close();
  }
});

test('offers: XeSS when it is chosen and missing; frame generation by the runtime readiness', { timeout: 30_000 }, async () => {
  const app = await openReady();
  try {
    await app.settled();
    assert.equal(await app.page.$('#mfg-offer'), null, 'no offer before a status list');
    await setStatuses(app, statuses({ xess: 'Missing' }));
    assert.equal(await app.page.$('#xess-offer'), null);
    await app.page.click('[data-seg-key="upscaler"][data-seg-value="xess"]');
    await app.settled();
    assert.equal(await text(app, '#xess-offer .offer-text'), 'Intel XeSS 3.0.2 Runtime RequiredDownload verified Intel XeSS SR + Frame Gen + XeLL DLLs in one click.');
    assert.equal(await app.page.getAttribute('#xess-offer [data-runtime="xess"]', 'data-unavailable'), 'false');

    // both frame-generation packages present, the unlocker off
    assert.equal(await text(app, '#mfg-offer .offer-text'), 'MFG-Unlocker v1.7.3Installed but turned off');
    assert.equal(await text(app, '#mfg-offer [data-action="apply-best-preset"]'), 'Enable DLSS FG 2×');
    await app.page.click('#quick-mfg-unlocker');
    await app.settled();
    assert.equal(await text(app, '#mfg-offer .offer-text'), 'MFG-Unlocker v1.7.3Ready · unlocks DLSS Frame Gen (2×–4×) on RTX 20/30/40');
    assert.equal(app.callsTo('save_config').at(-1).args.config.launch.useMfgUnlocker, true);

    await setStatuses(app, statuses({ streamline: 'Missing' }));
    assert.equal(await text(app, '#mfg-offer .offer-text'), 'Unlock Native DLSS Frame GenerationInstall Streamline + built-in MFG-Unlocker (RTX 20/30/40) — much cleaner than FSR FG.');
    assert.equal(await text(app, '#mfg-offer button'), 'Install & Unlock');
    assert.equal(await app.page.isEnabled('#mfg-offer button'), true);
    await app.emit('process-status', { kind: 'play', active: true, message: 'Game running', done: null, total: null, failed: false });
    assert.equal(await app.page.isDisabled('#mfg-offer button'), true);
  } finally {
    await app.close();
  }
});

test('Install & Unlock installs the missing packages one by one, then applies the best preset', { timeout: 30_000 }, async () => {
  const app = await openReady();
  try {
    await app.settled();
    await setStatuses(app, statuses({ streamline: 'Missing', mfg: 'Missing' }));
    const held = app.hold('install_runtimes');
    await app.page.click('#mfg-offer button');
    const first = await held.next();
    assert.deepEqual(first.args, { kelnExe: '/games/sorvane/sorvane.exe', id: 'streamline' });
    assert.equal(await text(app, '#topbar-live-label'), 'Installing · Installing streamline…');
    assert.equal(await app.page.isDisabled('#topbar-launch'), true);
    first.resolve(statuses({ mfg: 'Missing' }));
    const second = await held.next();
    assert.equal(second.args.id, 'mfg');
    second.resolve(statuses());
    await app.page.waitForFunction(() => !window.__SORVANE_PAGE__.state.installRunning);
    await app.settled();
    assert.equal(await noticeText(app), 'Installed and verified DLSS Frame Gen + MFG-Unlocker runtimes.');
    assert.equal(await text(app, '#mfg-offer .offer-text'), 'MFG-Unlocker v1.7.3Active · DLSS Frame Gen unlocked for RTX 20/30/40');
    assert.equal(await text(app, '#play-facts .fact-btn[data-tab="Runtimes"]'), '9/9 runtimes verified');
    assert.deepEqual(app.callsTo('save_settings').at(-1).args.changes,
      { upscaler: 'dlss', upscaler_mode: 'quality', frame_generation: '2x', frame_generator: 'dlss', reflex: 'on' });

    // a failure ends the loop, refreshes the status quietly, and the preset still follows
    await page(app, () => {
      const P = window.__SORVANE_PAGE__;
      P.features.refreshRuntimeStatus = async (options) => { window.__statusRefreshes = (window.__statusRefreshes ?? []).concat([options]); };
    });
    await setStatuses(app, statuses({ dlss: 'Missing', streamline: 'Missing' }));
    const saves = app.callsTo('save_settings').length;
    await app.page.click('#mfg-offer button');
    const failing = await held.next();
    assert.equal(failing.args.id, 'dlss');
    failing.reject('Downloading official archive: HTTP 404');
    await app.page.waitForFunction(() => !window.__SORVANE_PAGE__.state.installRunning);
    await app.settled();
    assert.equal(app.callsTo('install_runtimes').length, 3);
    assert.equal(await noticeText(app), 'Downloading official archive: HTTP 404');
    assert.deepEqual(await page(app, () => window.__statusRefreshes), [{ showErrors: false }]);
    assert.ok(app.callsTo('save_settings').length > saves || app.callsTo('save_config').length > 0);
  } finally {
    await app.close();
  }
});

test('facts bar: GPU, game folder and the runtime count', { timeout: 30_000 }, async () => {
  const app = await openReady();
  try {
    await app.settled();
    const facts = () => page(app, () => [...document.querySelectorAll('#play-facts .fact')].map((f) => [f.textContent, f.title]));
    assert.deepEqual(await facts(), [
      ['RTX 4070 · 12 GiB', 'NVIDIA GeForce RTX 4070'], ['gta6', '/games/gta6'], ['Checking runtimes…', ''],
    ]);
    const runtimes = async (list) => {
      await setStatuses(app, list);
      return page(app, () => {
        const f = document.querySelector('#play-facts [data-tab="Runtimes"]');
        return [f.textContent, f.querySelector('.status-dot').className];
      });
    };
    assert.deepEqual(await runtimes(statuses()), ['9/9 runtimes verified', 'status-dot ok']);
    assert.deepEqual(await runtimes(statuses({ xess: 'Installed' })), ['1 runtime missing', 'status-dot warn']);
    assert.deepEqual(await runtimes(statuses({ xess: 'Missing', fsr: 'Missing' })), ['2 runtimes missing', 'status-dot warn']);
    assert.deepEqual(await runtimes([]), ['9 runtimes missing', 'status-dot warn']);
    await app.page.click('#play-facts [data-tab="Runtimes"]');
    assert.equal(await page(app, () => window.__SORVANE_PAGE__.state.currentView), 'Runtimes');
  } finally {
    await app.close();
  }
});
