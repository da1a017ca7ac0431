// Screenshots of the Play view (onboarding, ready with its offers, a play run, a shaders run), the
// Console and the update banner at the launcher's default window size and at a small one, kept as build
// artifacts (<build>/artifacts/play-*.png, console-*.png); and a check that nothing sticks out sideways
// and that no two of the view's boxes overlap.

import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { buildDir } from '../lib/harness.mjs';
import { openReady, readyConfig } from '../shell/fixtures.mjs';

const SIZES = [{ width: 1120, height: 740 }, { width: 860, height: 580 }];
const PACKAGES = ['agility', 'sdl', 'dlss', 'dlss-rr', 'dlss-int8', 'fsr', 'xess', 'streamline', 'mfg'];

function layoutFaults(app, selectors) {
  return app.page.evaluate((list) => {
    const faults = [];
    const canvas = document.getElementById('canvas');
    if (canvas.scrollWidth > canvas.clientWidth + 1) faults.push(`canvas scrolls sideways (${canvas.scrollWidth} > ${canvas.clientWidth})`);
    const pane = document.getElementById('pane').getBoundingClientRect();
    for (const selector of list) {
      for (const el of document.querySelectorAll(selector)) {
        const box = el.getBoundingClientRect();
        if (box.width === 0) continue;
        if (box.left < pane.left - 1 || box.right > pane.right + 1) faults.push(`${selector} is cut at the side`);
        const kids = [...el.children].map((c) => c.getBoundingClientRect()).filter((b) => b.width > 0);
        for (let i = 0; i < kids.length; i += 1) {
          for (let j = i + 1; j < kids.length; j += 1) {
            const a = kids[i];
            const b = kids[j];
            const apart = a.right <= b.left + 1 || b.right <= a.left + 1 || a.bottom <= b.top + 1 || b.bottom <= a.top + 1;
            if (!apart) faults.push(`${selector}: children ${i} and ${j} overlap`);
          }
        }
      }
    }
    return faults;
  }, selectors);
}

async function shoot(app, name) {
  const dir = path.join(buildDir, 'artifacts');
  mkdirSync(dir, { recursive: true });
  await app.page.screenshot({ path: path.join(dir, `${name}.png`) });
}

const CHECKED = ['.onboarding-step', '.quick-row', '.quick-controls', '.play-offer', '.play-facts', '.telemetry-tiles',
  '.shader-head', '.shader-counters', '.console-toolbar', '.update-banner'];

for (const size of SIZES) {
  const tag = `${size.width}x${size.height}`;

  test(`Play view screenshots at ${tag}`, { timeout: 60_000 }, async () => {
    const onboarding = await openReady({ viewport: size, config: readyConfig({ paths: { gameDir: '', kelnExe: '' } }) });
    try {
      await onboarding.settled();
      await shoot(onboarding, `play-onboarding-${tag}`);
      assert.deepEqual(await layoutFaults(onboarding, CHECKED), []);
    } finally {
      await onboarding.close();
    }

    const app = await openReady({ viewport: size });
    try {
      await app.settled();
      await app.page.evaluate((ids) => {
        const P = window.__SORVANE_PAGE__;
        P.state.runtimeStatuses = ids.map((id) => ({ id, title: id, status: id === 'xess' || id === 'streamline' ? 'Missing' : 'Verified' }));
        P.state.runtimeStatusesKnown = true;
        P.setSettingValue('upscaler', 'xess');
      }, PACKAGES);
      await app.settled();
      await shoot(app, `play-ready-${tag}`);
      assert.deepEqual(await layoutFaults(app, CHECKED), []);

      await app.emit('process-status', { kind: 'play', active: true, message: 'Game running', done: null, total: null, failed: false });
      await app.emit('process-log', [{ source: 'stdout', text: 'Sorvane runtime workers=6' }, { source: 'stdout', text: 'KELN_HEAP_DIRECT=1 42 % in place' },
        { source: 'stdout', text: '59.6 fps, 16.8 ms/frame' }]);
      await shoot(app, `play-running-${tag}`);
      assert.deepEqual(await layoutFaults(app, CHECKED), []);

      await app.emit('process-status', { kind: 'play', active: false, message: 'Game stopped', done: null, total: null, failed: false });
      await app.emit('process-status', { kind: 'shaders', active: true, message: 'Preparing shaders', done: 1234, total: 5678, failed: false });
      await app.emit('process-log', [{ source: 'stdout', text: 'cached=1000' }, { source: 'stdout', text: '12 pipelines' }]);
      await shoot(app, `play-shaders-${tag}`);
      assert.deepEqual(await layoutFaults(app, CHECKED), []);
    } finally {
      await app.close();
    }
  });

  test(`Console and update banner screenshots at ${tag}`, { timeout: 60_000 }, async () => {
    const app = await openReady({
      viewport: size,
      handlers: { check_update: () => ({ currentVersion: '0.3.0-pre', latestVersion: '0.4.0', updateAvailable: true, assetSize: 42 * 1024 ** 2, source: 'GitHub' }) },
    });
    try {
      await app.settled();
      await app.page.click('#rail-update-btn');
      await app.page.waitForSelector('#update-banner:not([hidden])');
      await app.page.click('#tab-Console');
      const lines = Array.from({ length: 120 }, (_, i) => ({
        source: ['stdout', 'stderr', 'launcher'][i % 3],
        text: i % 10 === 0 ? `a long line that wraps anywhere ${'x'.repeat(300)}` : `output line ${i}`,
      }));
      await app.emit('process-log', lines);
      await shoot(app, `console-${tag}`);
      assert.deepEqual(await layoutFaults(app, CHECKED), []);
      const surface = await app.page.evaluate(() => document.querySelector('.console-surface').getBoundingClientRect().height);
      assert.ok(surface >= 260, `the output is ${surface} px high`);

      await app.page.evaluate(() => {
        const P = window.__SORVANE_PAGE__;
        P.state.updateInstalling = true;
        P.state.latestUpdateProgress = { stage: 'downloading', message: 'Downloading SORVANE v0.4.0…', bytes: 12 * 1024 ** 2, total: 40 * 1024 ** 2 };
        P.refreshStatus();
      });
      await shoot(app, `update-installing-${tag}`);
    } finally {
      await app.close();
    }
  });
}
