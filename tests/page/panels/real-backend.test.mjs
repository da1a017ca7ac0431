// The PC Setup, Runtimes and Mods views against launcher-host: mods added, moved and switched off in a
// real mods folder, and a DRAVIK profile inspected and imported into the launcher's data folder.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { openPage } from '../lib/harness.mjs';

function write(file, text) {
  mkdirSync(path.dirname(file), { recursive: true });
  writeFileSync(file, text);
  return file;
}

function noticeIs(app, text) {
  return app.page.waitForFunction((t) => document.querySelector('#notice:not([hidden]) .notice-text')?.textContent === t, text);
}

test('mods added, moved and switched off through the view land in the mods folder', { timeout: 90_000 }, async () => {
  let picked = null;
  const app = await openPage({
    backend: 'real',
    storage: { 'sorvane.setupSeen': '1' },
    handlers: { 'plugin:dialog|open': () => picked },
  });
  try {
    await app.waitForCall('hardware_info', { timeout: 30_000 });
    const runtime = path.join(app.host.dir, 'runtime');
    const exe = write(path.join(runtime, 'sorvane.exe'), 'runtime');
    await app.page.evaluate((file) => { window.__SORVANE_PAGE__.state.workingConfig.paths.kelnExe = file; }, exe);
    await app.page.click('#tab-Mods');
    await app.page.waitForFunction(() => document.querySelector('#mods-pill')?.textContent === 'No mods installed');

    for (const name of ['Alpha.dll', 'Beta.asi']) {
      picked = write(path.join(app.host.dir, 'downloads', name), `mod ${name}`);
      await app.page.click('[data-action="mods-add"]');
      await noticeIs(app, `Added ${name}. It loads the next time the game starts.`);
    }
    const mods = path.join(runtime, 'mods');
    assert.equal(readFileSync(path.join(mods, 'Beta.asi'), 'utf8'), 'mod Beta.asi');
    assert.equal(await app.page.textContent('#mods-pill'), '2 of 2 enabled');

    await app.page.click('[aria-label="Load Beta.asi earlier"]');
    await app.page.waitForFunction(() => document.querySelector('.mod-row .item-name')?.textContent === 'Beta.asi');
    assert.deepEqual(readFileSync(path.join(mods, 'load-order.txt'), 'utf8').split(/\r?\n/).filter((l) => l && !l.startsWith('#')), ['Beta.asi', 'Alpha.dll']);

    await app.page.click('.switch:has([data-mod-toggle="Alpha.dll"])');
    await app.page.waitForFunction(() => document.querySelector('#mods-pill').textContent === '1 of 2 enabled');
    assert.equal(existsSync(path.join(mods, 'Alpha.dll')), false);
    assert.equal(readFileSync(path.join(mods, 'disabled', 'Alpha.dll'), 'utf8'), 'mod Alpha.dll');
    assert.equal(await app.page.textContent('[data-mod-row="Alpha.dll"] .item-detail'), 'Disabled · not loaded · 13 B');
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('with KELN_NO_MODS=1 for the launcher the view says every mod is off', { timeout: 60_000 }, async () => {
  const app = await openPage({ backend: 'real', storage: { 'sorvane.setupSeen': '1' }, hostEnv: { KELN_NO_MODS: '1' } });
  try {
    await app.waitForCall('hardware_info', { timeout: 30_000 });
    const exe = write(path.join(app.host.dir, 'runtime', 'sorvane.exe'), 'runtime');
    await app.page.evaluate((file) => { window.__SORVANE_PAGE__.state.workingConfig.paths.kelnExe = file; }, exe);
    await app.page.click('#tab-Mods');
    await app.page.waitForFunction(() => document.querySelector('#mods-pill')?.textContent === 'All mods are off');
    assert.match(await app.page.textContent('#mods-section'), /KELN_NO_MODS=1 is set\./);
    assert.equal(await app.page.textContent('[data-action="mods-all-off"]'), 'Turn all mods off', 'the folder itself is not switched off');
  } finally {
    await app.close();
  }
});

test('a DRAVIK profile picked in the Setup view is inspected and imported into the data folder', { timeout: 90_000 }, async () => {
  let picked = null;
  const app = await openPage({
    backend: 'real',
    storage: { 'sorvane.setupSeen': '1' },
    handlers: { 'plugin:dialog|open': () => picked },
  });
  try {
    await app.waitForCall('hardware_info', { timeout: 30_000 });
    const profile = path.join(app.host.dir, 'old', 'app.vessik.dravik');
    write(path.join(profile, 'data', '7952987A', 'settings.ini'), 'theirs=1\r\n');
    write(path.join(profile, 'data', '7952987A', 'data', 'SARC_01', 'a'), '12345');
    write(path.join(profile, 'bindings.ini'), '[theirs]\r\n');
    picked = profile;

    await app.page.click('#tab-Setup');
    await app.page.click('[data-action="dravik-browse"]');
    await app.page.waitForFunction(() => document.querySelector('#dravik-pill')?.textContent === 'Folder ready');
    const tile = (name) => app.page.locator(`[data-dravik-opt="${name}"]`);
    assert.deepEqual(await Promise.all(['saves', 'settings', 'bindings', 'launcherOptions'].map((n) => tile(n).isChecked())),
      [true, true, true, false]);
    assert.match(await app.page.textContent('#dravik-migrate-section'), /1 file \(5 B\)/);

    await app.page.click('[data-action="dravik-import"]');
    await app.page.waitForSelector('.report-banner');
    await app.settled();
    const state = await app.page.evaluate(() => ({
      config: window.__SORVANE_PAGE__.state.workingConfig,
      configPath: window.__SORVANE_PAGE__.state.bootstrapReply.configPath,
    }));
    const dataDir = state.config.paths.dataDir;
    assert.equal(readFileSync(path.join(dataDir, '7952987A', 'settings.ini'), 'utf8'), 'theirs=1\r\n');
    assert.equal(readFileSync(path.join(dataDir, '7952987A', 'data', 'SARC_01', 'a'), 'utf8'), '12345');
    const saved = JSON.parse(readFileSync(state.configPath, 'utf8'));
    assert.equal(saved.paths.bindings, state.config.paths.bindings, 'the page holds the configuration the launcher wrote');
    assert.equal(readFileSync(saved.paths.bindings, 'utf8'), '[theirs]\r\n');
    const notice = await app.page.textContent('#notice .notice-text');
    assert.match(notice, /^Imported from DRAVIK \(3 files\)\. Backup saved in .*backup-before-dravik-import-\d{8}-\d{6}\.$/);
    assert.match(await app.page.textContent('.report-banner'), /Imported 3 files from DRAVIK/);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});
