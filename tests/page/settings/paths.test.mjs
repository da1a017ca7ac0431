// The path rows: edits checked by the launcher before they are kept, what each path change brings along,
// the pick dialog's titles and filters, and the path status refresh.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { noticeText, openReady } from '../shell/fixtures.mjs';
import { idle, openSettings, realBootstrap, settingsConfig } from './fixtures.mjs';

// A launcher that refuses any path containing "bad" and accepts the others (empty only where optional).
function checkPath({ key, path }) {
  if (path.includes('bad')) throw `Bad path for ${key}`;
  if (path === '' && !['bindings', 'shaderReplace', 'mfgUnlocker'].includes(key)) throw 'Choose an absolute path';
  return null;
}

async function editInput(app, key, value) {
  await app.page.fill(`#path-${key}`, value);
  await app.page.press(`#path-${key}`, 'Tab');
}

const status = (app, key) => app.page.evaluate((k) => ({
  ...window.__SORVANE_PAGE__.state.pathStatus[k],
  dot: document.querySelector(`[data-row-key="${k}"] .status-dot`).className.replace('status-dot ', ''),
  shown: document.getElementById(`path-detail-${k}`).textContent,
}), key);

const lastConfig = (app) => app.callsTo('save_config').at(-1)?.args.config;

test('an edit is checked, kept, saved with its label and followed by a status refresh', { timeout: 60_000 }, async () => {
  const app = await openSettings({ tab: 'game', handlers: { check_path: checkPath } });
  try {
    assert.deepEqual(await status(app, 'gameDir'), { state: 'ok', detail: 'Ready', dot: 'ok', shown: 'Ready' });
    assert.deepEqual(await status(app, 'bindings'), { state: 'optional', detail: 'Optional', dot: 'hollow', shown: 'Optional' });
    assert.equal(await app.page.getAttribute('#path-bindings', 'placeholder'), 'Optional custom bindings.ini file');

    // The same value again calls nothing.
    const checks = app.callsTo('check_path').length;
    await editInput(app, 'gameDir', '  /games/gta6  ');
    await app.settled();
    assert.equal(app.callsTo('check_path').length, checks);

    // A refused value: error notice, the input back to the stored value, nothing saved.
    await editInput(app, 'gameDir', '/games/bad');
    await app.settled();
    assert.equal(await noticeText(app), 'Bad path for gameDir');
    assert.equal(await app.page.inputValue('#path-gameDir'), '/games/gta6');
    assert.equal(app.callsTo('save_config').length, 0);

    await editInput(app, 'cacheDir', '/games/cache2');
    await idle(app);
    await app.settled();
    assert.equal(lastConfig(app).paths.cacheDir, '/games/cache2');
    assert.equal(await noticeText(app), '', 'an accepted edit clears the notice');
    assert.equal(await app.page.textContent('#settings-sync-pill'), 'Saved · Shader Cache Directory');
    assert.equal(await app.page.getAttribute('#path-cacheDir', 'title'), '/games/cache2');
    const refresh = app.callsTo('check_path').slice(-6).map((c) => c.args.key);
    assert.deepEqual(refresh, ['gameDir', 'kelnExe', 'dataDir', 'cacheDir', 'bindings', 'shaderReplace']);

    // Setting and clearing the optional bindings file.
    await editInput(app, 'bindings', '/games/my.ini');
    await idle(app);
    await app.settled();
    assert.deepEqual(await status(app, 'bindings'), { state: 'ok', detail: 'Active', dot: 'ok', shown: 'Active' });
    assert.equal(await app.page.getAttribute('[data-clear-path="bindings"]', 'title'), 'Clear Mouse & Keyboard Bindings');
    await app.page.click('[data-clear-path="bindings"]');
    await idle(app);
    await app.settled();
    assert.equal(lastConfig(app).paths.bindings, '');
    assert.deepEqual(await status(app, 'bindings'), { state: 'optional', detail: 'Optional', dot: 'hollow', shown: 'Optional' });
    assert.equal(await app.page.locator('[data-clear-path="bindings"]').count(), 0);

    // "Import from DRAVIK" leads to PC Setup.
    await app.page.click('[data-action="open-dravik-migrate"]');
    assert.equal(await app.page.getAttribute('#pane', 'data-view'), 'Setup');
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('refused and missing paths in the status refresh; a refresh overtaken by an edit is dropped', { timeout: 60_000 }, async () => {
  const config = settingsConfig({ paths: { kelnExe: '/games/bad/sorvane.exe', cacheDir: '' } });
  const app = await openSettings({ tab: 'game', config, handlers: { check_path: checkPath } });
  try {
    assert.deepEqual(await status(app, 'kelnExe'), { state: 'error', detail: 'Bad path for kelnExe', dot: 'warn', shown: 'Bad path for kelnExe' });
    assert.deepEqual(await status(app, 'cacheDir'), { state: 'missing', detail: 'Not set', dot: 'warn', shown: 'Not set' });
    assert.equal(await app.page.evaluate(() => window.__SORVANE_PAGE__.state.ready), false);
    assert.equal(await app.page.textContent('#rail-status-text'), 'Setup required');

    // A refresh whose checks are held while the cache folder is set: its results are dropped, and the
    // edit's own refresh decides.
    const held = app.hold('check_path');
    const stale = app.page.evaluate(() => window.__SORVANE_PAGE__.features.editPath('kelnExe', '/games/sorvane/sorvane.exe'));
    (await held.next()).resolve(null); // the edit's own check
    const firstRefresh = [];
    for (let i = 0; i < 6; i++) firstRefresh.push(await held.next());
    held.release();
    await app.page.evaluate(() => window.__SORVANE_PAGE__.features.editPath('cacheDir', '/games/cache'));
    for (const call of firstRefresh) call.resolve(null);
    await stale;
    await app.settled();
    assert.equal(await app.page.evaluate(() => window.__SORVANE_PAGE__.state.ready), true);
    assert.equal(await app.page.textContent('#rail-status-text'), 'Ready to play');
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('a data folder change flushes to the old folder, reloads from the new one and tells about the saves', { timeout: 60_000 }, async () => {
  const app = await openSettings({ tab: 'game', handlers: { check_path: checkPath } });
  try {
    const held = app.hold('save_settings');
    await app.page.evaluate(() => window.__SORVANE_PAGE__.setSettingValue('hdr', 'on', undefined, 10_000));
    const edit = app.page.evaluate(() => window.__SORVANE_PAGE__.features.editPath('dataDir', '/games/data2'));
    const flushed = await held.next();
    assert.equal(flushed.args.dataDir, '/games/data', 'pending changes reach the old folder');
    held.release();
    flushed.resolve({ hdr: 'on' });
    await edit;
    await idle(app);
    assert.equal(await noticeText(app), 'Data folder changed. Existing saves in "/games/data" were not moved — use PC Setup → Import Saves if you want to copy them here.');
    assert.equal(lastConfig(app).paths.dataDir, '/games/data2');
    // The reload waits while the configuration save is in flight; then the new folder is read (at the
    // latest by the periodic reload; the limit guards against a hang on a loaded machine).
    const deadline = Date.now() + 30_000;
    while (!app.callsTo('load_settings').some((c) => c.args.dataDir === '/games/data2')) {
      assert.ok(Date.now() < deadline, 'the new data folder is read');
      await new Promise((r) => setTimeout(r, 50));
    }
  } finally {
    await app.close();
  }

  // From no data folder to one: no word about saves.
  const first = await openReady({
    config: settingsConfig({ paths: { dataDir: '' } }),
    handlers: { bootstrap: () => ({ ...realBootstrap(), config: settingsConfig({ paths: { dataDir: '' } }), notice: null }), check_path: checkPath },
  });
  try {
    await first.page.evaluate(() => window.__SORVANE_PAGE__.features.editPath('dataDir', '/games/data'));
    await first.settled();
    assert.equal(await noticeText(first), '');
    assert.equal(first.callsTo('save_config').at(-1).args.config.paths.dataDir, '/games/data');
  } finally {
    await first.close();
  }
});

test('the runtime path drops runtime statuses only when accepted; game and bindings paths reload the bindings', { timeout: 60_000 }, async () => {
  const app = await openSettings({ tab: 'game', handlers: { check_path: checkPath } });
  try {
    await app.page.evaluate(() => {
      const { state } = window.__SORVANE_PAGE__;
      state.runtimeStatuses = [{ id: 'xess', status: 'Verified' }];
      state.runtimeStatusesKnown = true;
    });
    const known = () => app.page.evaluate(() => window.__SORVANE_PAGE__.state.runtimeStatusesKnown);
    await editInput(app, 'kelnExe', '/bad/sorvane.exe');
    await app.settled();
    assert.equal(await known(), true, 'a refused runtime path leaves the statuses');
    await editInput(app, 'kelnExe', '/games/other/sorvane.exe');
    await app.settled();
    assert.equal(await known(), false);

    const loads = app.callsTo('load_bindings').length;
    await editInput(app, 'gameDir', '/games/gta6-b');
    await app.settled();
    assert.equal(app.callsTo('load_bindings').length, loads + 1);
    assert.deepEqual(app.callsTo('load_bindings').at(-1).args, { bindingsPath: '', gameDir: '/games/gta6-b' });
    await editInput(app, 'cacheDir', '/games/cache3');
    await app.settled();
    assert.equal(app.callsTo('load_bindings').length, loads + 1, 'other paths leave the bindings alone');
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('Browse opens the dialog with the field\'s title and filter; a cancel changes nothing', { timeout: 60_000 }, async () => {
  let answer = null;
  const app = await openSettings({ tab: 'game', handlers: { check_path: checkPath, 'plugin:dialog|open': () => answer } });
  try {
    await app.page.click('[data-pick="kelnExe"]');
    await app.settled();
    assert.deepEqual(app.callsTo('plugin:dialog|open').at(-1).args.options, {
      title: 'Select SORVANE Core (sorvane.exe)', directory: false, multiple: false,
      defaultPath: '/games/sorvane/sorvane.exe', filters: [{ name: 'EXE files', extensions: ['exe'] }],
    });
    assert.equal(app.callsTo('save_config').length, 0, 'a cancelled dialog does nothing');

    answer = '/picked/cache';
    await app.page.click('[data-pick="cacheDir"]');
    await idle(app);
    await app.settled();
    assert.deepEqual(app.callsTo('plugin:dialog|open').at(-1).args.options,
      { title: 'Select Shader Cache Directory', directory: true, multiple: false, defaultPath: '/games/cache' });
    assert.equal(lastConfig(app).paths.cacheDir, '/picked/cache');
    assert.equal(await app.page.inputValue('#path-cacheDir'), '/picked/cache');

    // The unlocker DLL and the shader replacements folder live on the Advanced tab.
    await app.page.click('#settings-tab-advanced');
    assert.equal(await app.page.getAttribute('#path-mfgUnlocker', 'placeholder'), 'Auto · uses built-in mfg/MFGUnlocker.dll');
    answer = '/mods/MFG.dll';
    await app.page.click('[data-pick="mfgUnlocker"]');
    await idle(app);
    await app.settled();
    const options = app.callsTo('plugin:dialog|open').at(-1).args.options;
    assert.equal(options.title, 'Select MFG-Unlocker DLL');
    assert.deepEqual(options.filters, [{ name: 'DLL files', extensions: ['dll'] }]);
    assert.equal(lastConfig(app).launch.mfgUnlocker, '/mods/MFG.dll');
    assert.equal(await app.page.textContent('#settings-sync-pill'), 'Saved · Custom MFG DLL');
    assert.equal(await app.page.isVisible('[data-row-key="mfgUnlocker"] .revert-btn'), true);
    assert.equal(await app.page.textContent('[data-clear-path="mfgUnlocker"]'), 'Clear override');
    await app.page.click('[data-row-key="mfgUnlocker"] .revert-btn');
    await idle(app);
    assert.equal(lastConfig(app).launch.mfgUnlocker, '');
    assert.equal(await app.page.isVisible('#path-shaderReplace'), true);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});
