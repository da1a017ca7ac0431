// The Play view, the Console and the update banner against launcher-host: Play runs the stand-in runtime,
// its lines stream into the Console and the live panel, Stop ends the run; the banner offers the update
// that a loopback release service announces.

import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createHash } from 'node:crypto';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { buildDir, openPage, repoDir } from '../lib/harness.mjs';

// Sets environment variables for the launcher-host the next openPage starts; gives a function that puts
// them back.
function withEnv(values) {
  const before = Object.fromEntries(Object.keys(values).map((k) => [k, process.env[k]]));
  Object.assign(process.env, values);
  return () => {
    for (const [k, v] of Object.entries(before)) {
      if (v === undefined) delete process.env[k];
      else process.env[k] = v;
    }
  };
}

// A game folder with the stand-in runtime as sorvane.exe beside it, and the data and cache folders.
function runFolders() {
  const dir = mkdtempSync(path.join(tmpdir(), 'sorvane-play-'));
  const game = path.join(dir, 'game');
  mkdirSync(game);
  writeFileSync(path.join(game, 'game_scarlett_master.exe'), '');
  copyFileSync(path.join(buildDir, 'bin', 'sorvane-standin'), path.join(game, 'sorvane.exe'));
  mkdirSync(path.join(game, 'shader-replace'));
  mkdirSync(path.join(dir, 'data', '7952987A'), { recursive: true });
  mkdirSync(path.join(dir, 'cache'));
  const script = path.join(dir, 'script.txt');
  return { dir, game, script, data: path.join(dir, 'data'), cache: path.join(dir, 'cache') };
}

test('Play runs the runtime, its output reaches the live panel and the Console, and Stop ends the run', { timeout: 90_000 }, async () => {
  const folders = runFolders();
  writeFileSync(folders.script, [
    'out Sorvane runtime workers=6', 'out 59.6 fps, 16.8 ms/frame', 'err shader cache is cold', 'sleep 60000',
  ].join('\n'));
  const restore = withEnv({
    KELN_GAME_DIR: folders.game, KELN_DATA_DIR: folders.data, KELN_CACHE_DIR: folders.cache, STANDIN_SCRIPT: folders.script,
  });
  let app;
  try {
    app = await openPage({ backend: 'real', storage: { 'sorvane.setupSeen': '1' } });
    restore();
    await app.page.waitForFunction(() => window.__SORVANE_PAGE__.state.ready === true, null, { timeout: 15_000 });
    assert.equal(await app.page.textContent('#rail-status-text'), 'Ready to play');

    await app.page.click('#topbar-launch');
    await app.page.waitForFunction(() => document.getElementById('telemetry-fps')?.textContent === '59.6fps', null, { timeout: 15_000 });
    assert.equal(await app.page.textContent('#telemetry-runtime'), 'Workers 6 · Game async off (worker limit) · ReBAR writes not observed');
    assert.equal(await app.page.textContent('#topbar-launch'), 'Stop');
    const start = app.callsTo('start_process')[0];
    assert.equal(start.args.kind, 'play');
    assert.equal(start.args.config.paths.kelnExe, path.join(folders.game, 'sorvane.exe'));

    await app.page.click('#tab-Console');
    await app.page.waitForFunction(() => document.querySelectorAll('#log-console .log-row').length >= 4);
    const rows = await app.page.evaluate(() => [...document.querySelectorAll('#log-console .log-row')]
      .map((r) => `${r.querySelector('.log-src').textContent} ${r.querySelector('.log-msg').textContent}`));
    assert.ok(rows.includes('OUT Sorvane runtime workers=6'), rows.join('\n'));
    assert.ok(rows.includes('OUT 59.6 fps, 16.8 ms/frame'), rows.join('\n'));
    assert.ok(rows.includes('ERR shader cache is cold'), rows.join('\n'));
    assert.equal(await app.page.isVisible('#nav-dot-console'), true);

    await app.page.click('#topbar-launch');
    await app.page.waitForFunction(() => document.getElementById('topbar-launch').textContent === 'Play', null, { timeout: 15_000 });
    assert.equal(await app.page.textContent('#notice .notice-text'), 'Game stopped');
    assert.equal(await app.page.isVisible('#nav-dot-console'), false);
    assert.equal(await app.page.textContent('#rail-status-text'), 'Ready to play');
    const log = readFileSync(path.join(app.host.dir, 'home', '.config', 'app.sorvane.launcher', 'logs', 'launcher.log'), 'utf8');
    assert.match(log, /59\.6 fps, 16\.8 ms\/frame/);
    assert.deepEqual(app.errors, []);
  } finally {
    restore();
    if (app) await app.close();
    rmSync(folders.dir, { recursive: true, force: true });
  }
});

// The loopback release service (testing/https_server.py) for the hosts the updater asks.
async function startReleaseService(routes) {
  const control = mkdtempSync(path.join(tmpdir(), 'sorvane-release-'));
  writeFileSync(path.join(control, 'routes.json'), JSON.stringify(routes));
  const hosts = ['api.github.com', 'github.com', 'objects.githubusercontent.com'];
  const child = spawn('python3', [path.join(repoDir, 'testing', 'https_server.py'), control, ...hosts], { stdio: 'ignore' });
  const portFile = path.join(control, 'port');
  // The service makes its certificates first: on a loaded machine that takes a while (a guard, no limit).
  // It writes the port file whole, by a rename.
  let port = '';
  for (const deadline = Date.now() + 60_000; !port && Date.now() < deadline;) {
    port = existsSync(portFile) ? readFileSync(portFile, 'utf8').trim() : '';
    if (!port) await new Promise((r) => setTimeout(r, 50));
  }
  if (!port) throw new Error('the loopback release service did not start');
  return {
    env: {
      SORVANE_TEST_CA_FILE: path.join(control, 'ca.crt'),
      SORVANE_TEST_CONNECT_TO: hosts.map((h) => `${h}=127.0.0.1:${port}`).join(','),
    },
    async stop() {
      writeFileSync(path.join(control, 'stop'), '');
      await new Promise((r) => setTimeout(r, 100));
      child.kill();
      rmSync(control, { recursive: true, force: true });
    },
  };
}

test('the silent check finds the release the service announces and the banner offers it', { timeout: 90_000 }, async () => {
  const release = {
    tag_name: 'v0.4.0', name: 'Spring', body: 'Fixes.',
    assets: [
      { name: 'SHA256SUMS.txt', browser_download_url: 'https://github.com/tarnwick/sorvane/releases/download/v0.4.0/SHA256SUMS.txt' },
      { name: 'sorvane-win64.zip', browser_download_url: 'https://github.com/tarnwick/sorvane/releases/download/v0.4.0/sorvane-win64.zip', size: 3 * 1024 ** 2 },
    ],
  };
  const service = await startReleaseService({ 'api.github.com/repos/tarnwick/sorvane/releases/latest': { body: JSON.stringify(release) } });
  const restore = withEnv(service.env);
  let app;
  try {
    app = await openPage({ backend: 'real', storage: { 'sorvane.setupSeen': '1' } });
    restore();
    await app.page.waitForSelector('#update-banner:not([hidden])', { timeout: 20_000 });
    assert.equal(await app.page.textContent('#update-banner .update-title'), 'SORVANE v0.4.0 is available');
    assert.equal(await app.page.textContent('#update-banner .update-detail'), 'Installed v0.3.0-pre · 3 MiB · Verified with SHA-256 from GitHub');
    assert.equal(await app.page.textContent('#rail-update-btn'), 'Update v0.4.0');
    assert.equal(app.callsTo('check_update').length, 1);
  } finally {
    restore();
    if (app) await app.close();
    await service.stop();
  }
});

// A release archive with the given members, made by Python's zipfile.
function makeZip(file, members) {
  const code = 'import json, sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:\n'
    + '    for name, text in json.loads(sys.argv[2]).items(): z.writestr(name, text)\n';
  const result = spawnSync('python3', ['-c', code, file, JSON.stringify(members)], { encoding: 'utf8' });
  if (result.status !== 0) throw new Error(result.stderr);
  return readFileSync(file);
}

test('Update & Restart installs the verified archive from the release service, then the launcher ends to restart', { timeout: 90_000 }, async () => {
  const folders = runFolders();
  const archive = makeZip(path.join(folders.dir, 'served.zip'), { 'sorvane.exe': 'new runtime', 'docs/a.md': 'doc' });
  const digest = createHash('sha256').update(archive).digest('hex');
  const release = {
    tag_name: 'v0.4.0',
    assets: [
      { name: 'sorvane-win64.zip', browser_download_url: 'https://objects.githubusercontent.com/sorvane-win64.zip', size: archive.length },
      { name: 'SHA256SUMS.txt', browser_download_url: 'https://github.com/sums' },
    ],
  };
  const service = await startReleaseService({
    'api.github.com/repos/tarnwick/sorvane/releases/latest': { body: JSON.stringify(release) },
    'github.com/sums': { body: `${digest} *sorvane-win64.zip\n` },
    'objects.githubusercontent.com/sorvane-win64.zip': { body_file: path.join(folders.dir, 'served.zip') },
  });
  const restore = withEnv({ ...service.env, KELN_GAME_DIR: folders.game, KELN_DATA_DIR: folders.data, KELN_CACHE_DIR: folders.cache });
  let app;
  try {
    app = await openPage({ backend: 'real', storage: { 'sorvane.setupSeen': '1' } });
    restore();
    await app.page.waitForSelector('[data-action="install-update"]', { timeout: 20_000 });
    // what the banner shows while the update installs, and the progress stages that reach the page
    await app.page.evaluate(() => {
      window.__bannerTitles = [];
      window.__stages = [];
      const banner = document.getElementById('update-banner');
      new MutationObserver(() => {
        const title = banner.querySelector('.update-title')?.textContent;
        if (title && window.__bannerTitles.at(-1) !== title) window.__bannerTitles.push(title);
      }).observe(banner, { childList: true, subtree: true, characterData: true });
      window.__SORVANE_TEST_BRIDGE__.listen('update-progress', ({ payload }) => window.__stages.push(payload.stage));
    });
    await app.page.click('[data-action="install-update"]');
    // on success the launcher starts its new version and ends; the harness then fails the call that was owed
    await app.page.waitForFunction(() => !window.__SORVANE_PAGE__.state.updateInstalling, null, { timeout: 30_000 });
    const seen = await app.page.evaluate(() => ({ titles: window.__bannerTitles, stages: window.__stages }));
    assert.deepEqual(seen.stages, ['checking', 'downloading', 'verifying', 'installing', 'restarting']);
    assert.equal(seen.titles[0], 'Starting update…');
    assert.ok(seen.titles.includes('Updated to v0.4.0 — restarting SORVANE…'), seen.titles.join(' | '));
    assert.match(await app.page.textContent('#notice .notice-text'), /^launcher-host ended \(status 0\)/);
    assert.equal(readFileSync(path.join(folders.game, 'sorvane.exe'), 'utf8'), 'new runtime');
    assert.equal(readFileSync(path.join(folders.game, 'docs', 'a.md'), 'utf8'), 'doc');
    assert.deepEqual(app.callsTo('install_update').map((c) => c.args), [{ kelnExe: path.join(folders.game, 'sorvane.exe') }]);
  } finally {
    restore();
    if (app) await app.close();
    await service.stop();
    rmSync(folders.dir, { recursive: true, force: true });
  }
});
