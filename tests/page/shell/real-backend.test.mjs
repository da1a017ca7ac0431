// Start-up against launcher-host: the shell shows the configuration the launcher read, and a broken
// launcher-config.json turns into an error notice that names the file.

import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { openPage } from '../lib/harness.mjs';
import { noticeText } from './fixtures.mjs';

async function restart(app) {
  const before = app.callsTo('hardware_info').length;
  await app.reload();
  await app.waitForCall('hardware_info', { count: before + 1, timeout: 30_000 });
}

test('start-up reaches the shell with the launcher configuration, and reports a broken file', { timeout: 60_000 }, async () => {
  const app = await openPage({ backend: 'real', storage: { 'sorvane.setupSeen': '1' } });
  try {
    await app.waitForCall('hardware_info', { timeout: 30_000 });
    const dataDir = path.join(app.host.dir, 'home', '.config', 'app.sorvane.launcher');
    const configFile = path.join(dataDir, 'launcher-config.json');
    mkdirSync(dataDir, { recursive: true });

    const gameDir = path.join(app.host.dir, 'game');
    mkdirSync(gameDir, { recursive: true });
    writeFileSync(path.join(gameDir, 'game_scarlett_master.exe'), '');
    writeFileSync(configFile, `${JSON.stringify({ paths: { gameDir }, theme: { preset: 'paper' } }, null, 2)}\n`);
    await restart(app);

    assert.equal(await app.page.getAttribute('html', 'data-theme'), 'paper');
    const state = await app.page.evaluate(() => {
      const P = window.__SORVANE_PAGE__;
      return { gameDir: P.state.workingConfig.paths.gameDir, configPath: P.state.bootstrapReply.configPath };
    });
    assert.equal(state.gameDir, gameDir);
    assert.equal(state.configPath, configFile);
    await app.page.waitForFunction(() => window.__SORVANE_PAGE__.state.pathStatus.gameDir.state === 'ok');
    assert.equal(await noticeText(app), '');
    assert.equal(await app.page.textContent('#rail-status-text'), 'Setup required');

    writeFileSync(configFile, '{ "paths": ');
    await restart(app);
    const notice = await noticeText(app);
    const [first, second] = notice.split('\n');
    assert.ok(first.length > 0, 'the read error is shown');
    assert.equal(second, configFile);
    assert.equal(await app.page.isVisible('#notice.error'), true);
    assert.equal(await app.page.getAttribute('html', 'data-theme'), 'sunset', 'the defaults are used');
    assert.equal(readFileSync(configFile, 'utf8'), '{ "paths": ', 'the broken file is left as it was');
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});
