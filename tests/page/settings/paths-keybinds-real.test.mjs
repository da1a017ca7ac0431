// The paths and the key bindings against launcher-host: a binding edited in the page lands in
// bindings.ini (and, as the first save, its path in launcher-config.json); a path picked in the dialog
// lands in launcher-config.json.

import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { openPage } from '../lib/harness.mjs';
import { noticeText } from '../shell/fixtures.mjs';

async function restart(app) {
  const before = app.callsTo('hardware_info').length;
  await app.reload();
  await app.waitForCall('hardware_info', { count: before + 1, timeout: 30_000 });
}

const idle = (app) => app.page.waitForFunction(() => window.__SORVANE_PAGE__.save.saveCount === 0);

test('a binding edited in the page lands in bindings.ini; a picked folder in launcher-config.json', { timeout: 90_000 }, async () => {
  let picked = null;
  const app = await openPage({
    backend: 'real',
    storage: { 'sorvane.setupSeen': '1' },
    // The host has no window: the native dialog is answered here.
    handlers: { 'plugin:dialog|open': () => picked },
  });
  try {
    await app.waitForCall('hardware_info', { timeout: 30_000 });
    const dataDir = path.join(app.host.dir, 'home', '.config', 'app.sorvane.launcher');
    const configFile = path.join(dataDir, 'launcher-config.json');
    const gameDir = path.join(app.host.dir, 'game');
    mkdirSync(gameDir, { recursive: true });
    mkdirSync(dataDir, { recursive: true });
    writeFileSync(path.join(gameDir, 'game_scarlett_master.exe'), '');
    writeFileSync(configFile, `${JSON.stringify({ paths: { gameDir, bindings: '' } }, null, 2)}\n`);
    await restart(app);

    await app.page.click('#tab-Settings');
    await app.page.click('#settings-tab-keybinds');
    await app.page.waitForSelector('.kb-action-row');
    const file = path.join(gameDir, 'bindings.ini');
    assert.equal(await app.page.textContent('.kb-file'), `${file} (will be created on edit)`);

    await app.page.click('#kb-key-MoveUp-0');
    await app.page.keyboard.press('Home');
    await idle(app);
    await app.settled();
    const ini = readFileSync(file, 'utf8').split('\n');
    assert.ok(ini.includes('MoveUp = 0x24'), ini.join('\n'));
    assert.ok(ini.includes('Headlights = H'));
    assert.equal(await app.page.textContent('#kb-key-MoveUp-0'), 'Home');
    assert.equal(await app.page.textContent('.kb-file'), file, 'the file exists now');
    assert.equal(JSON.parse(readFileSync(configFile, 'utf8')).paths.bindings, file, 'the first save keeps the file\'s path');

    await app.page.click('[data-kb-sprint="hold"]');
    await idle(app);
    await app.settled();
    assert.ok(readFileSync(file, 'utf8').split('\n').includes('SprintMode = hold'));

    // A slider move lands once it has rested.
    await app.page.evaluate(() => {
      const input = document.getElementById('kb-range-sensitivity');
      input.value = '0.5';
      input.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await app.page.waitForFunction(() => document.getElementById('settings-sync-pill').textContent === 'Sensitivity saved');
    assert.ok(readFileSync(file, 'utf8').split('\n').includes('Sensitivity = 0.5'));

    // A folder picked in the dialog.
    const cacheDir = path.join(app.host.dir, 'shader-cache');
    mkdirSync(cacheDir);
    picked = cacheDir;
    await app.page.click('#settings-tab-game');
    await app.page.click('[data-pick="cacheDir"]');
    await idle(app);
    await app.settled();
    const options = app.callsTo('plugin:dialog|open').at(-1).args.options;
    assert.equal(options.title, 'Select Shader Cache Directory');
    assert.equal(options.directory, true);
    const config = JSON.parse(readFileSync(configFile, 'utf8'));
    assert.equal(config.paths.cacheDir, cacheDir);
    assert.equal(config.paths.gameDir, gameDir);
    assert.equal(await app.page.inputValue('#path-cacheDir'), cacheDir);
    await app.page.waitForFunction(() => window.__SORVANE_PAGE__.state.pathStatus.cacheDir.state === 'ok');

    // A relative path is refused by the launcher and changes nothing.
    await app.page.fill('#path-cacheDir', 'relative/cache');
    await app.page.press('#path-cacheDir', 'Tab');
    await app.settled();
    assert.notEqual(await noticeText(app), '');
    assert.equal(await app.page.inputValue('#path-cacheDir'), cacheDir);
    assert.equal(JSON.parse(readFileSync(configFile, 'utf8')).paths.cacheDir, cacheDir);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});
