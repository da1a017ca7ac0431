// Shared data of the Settings view tests: the launcher's own bootstrap reply (so the rows come from the
// real option table), a fake back end over it, and small readings of the view.

import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { buildDir } from '../lib/harness.mjs';
import { openReady, readyConfig } from '../shell/fixtures.mjs';

let realReply = null;

// The bootstrap reply of a fresh launcher-host: the real definitions and default launch options.
export function realBootstrap() {
  if (realReply) return realReply;
  const dir = mkdtempSync(path.join(tmpdir(), 'sorvane-settings-'));
  try {
    const home = path.join(dir, 'home');
    const result = spawnSync(path.join(buildDir, 'bin', 'launcher-host'), [], {
      cwd: dir,
      input: `${JSON.stringify({ id: 1, cmd: 'bootstrap', args: {} })}\n`,
      env: { ...process.env, HOME: home, XDG_CONFIG_HOME: path.join(home, '.config'), XDG_DATA_HOME: path.join(home, '.local', 'share') },
      encoding: 'utf8',
      timeout: 20_000,
    });
    const line = (result.stdout || '').split('\n').find((l) => l.includes('"id":1'));
    if (!line) throw new Error(`launcher-host gave no bootstrap reply: ${result.stderr}`);
    realReply = JSON.parse(line).ok;
    return realReply;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// A ready configuration over the launcher's default launch options.
export function settingsConfig(overrides = {}) {
  const base = readyConfig(overrides);
  base.launch = { ...realBootstrap().defaultLaunch, ...(overrides.launch ?? {}) };
  return base;
}

// Opens the page on the Settings view at `tab`, with the real option table.
export async function openSettings({ tab = 'graphics', config = settingsConfig(), ini = {}, handlers = {}, gpu, ...rest } = {}) {
  const real = realBootstrap();
  const file = { ...ini };
  const app = await openReady({
    config,
    handlers: {
      bootstrap: () => ({ ...real, config: JSON.parse(JSON.stringify(config)), configPath: '/cfg/launcher-config.json', notice: null }),
      load_settings: () => ({ ...file }),
      save_settings: ({ changes }) => {
        for (const [k, v] of Object.entries(changes)) {
          if (v === 'default') delete file[k];
          else file[k] = v;
        }
        return { ...file };
      },
      ...(gpu !== undefined ? { hardware_info: () => ({ gpu, vramBytes: 8 * 1024 ** 3, logicalCores: 8, os: 'Linux' }) } : {}),
      ...handlers,
    },
    ...rest,
  });
  app.ini = file;
  await app.page.waitForFunction(() => window.__SORVANE_PAGE__.state.pathStatus.dataDir.state === 'ok');
  await app.page.click('#tab-Settings');
  await app.page.click(`#settings-tab-${tab}`);
  await app.settled();
  return app;
}

// The rows shown: key, modified and dimmed marks, the description.
export function rows(app) {
  return app.page.evaluate(() => [...document.querySelectorAll('#settings-content .setting-row')].map((r) => ({
    key: r.dataset.rowKey,
    modified: r.classList.contains('is-modified'),
    dimmed: r.classList.contains('is-dimmed'),
    desc: r.querySelector('.setting-desc').textContent,
  })));
}

// The segmented buttons of one key: label, pressed, disabled, tooltip.
export function segments(app, key) {
  return app.page.evaluate((k) => [...document.querySelectorAll(`[data-seg-key="${k}"]`)].map((b) => ({
    label: b.textContent,
    pressed: b.getAttribute('aria-pressed') === 'true',
    disabled: b.disabled,
    title: b.getAttribute('title') || '',
  })), key);
}

export function idle(app) {
  return app.page.waitForFunction(() => window.__SORVANE_PAGE__.save.saveCount === 0
    && Object.keys(window.__SORVANE_PAGE__.save.pendingSettings).length === 0);
}
