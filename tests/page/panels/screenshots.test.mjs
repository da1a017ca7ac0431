// Screenshots of the PC Setup, Runtimes and Mods views at the launcher's default window size and at a
// small one, kept as build artifacts (<build>/artifacts/{setup,runtimes,mods}-*.png); and a check that no
// row's text and buttons overlap and nothing sticks out sideways.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { shootPages } from '../lib/harness.mjs';
import { GIB, foundProfile, modEntry, modList, openPanels, statuses } from './fixtures.mjs';

const SIZES = [{ width: 1120, height: 740 }, { width: 860, height: 580 }];

function layoutFaults(app) {
  return app.page.evaluate(() => {
    const faults = [];
    const canvas = document.getElementById('canvas');
    if (canvas.scrollWidth > canvas.clientWidth + 1) faults.push(`canvas scrolls sideways (${canvas.scrollWidth} > ${canvas.clientWidth})`);
    const apart = (a, b) => a.right <= b.left + 1 || b.right <= a.left + 1 || a.bottom <= b.top + 1 || b.bottom <= a.top + 1;
    const inside = (a, b) => a.left >= b.left - 1 && a.right <= b.right + 1;
    for (const panel of document.querySelectorAll('.panel')) {
      const box = panel.getBoundingClientRect();
      const heading = panel.querySelector('.panel-heading')?.getBoundingClientRect();
      const actions = panel.querySelector('.panel-actions')?.getBoundingClientRect();
      if (heading && actions && !apart(heading, actions)) faults.push(`${panel.id}: heading and buttons overlap`);
      if (actions && !inside(actions, box)) faults.push(`${panel.id}: buttons cut at the side`);
    }
    for (const row of document.querySelectorAll('.item-row')) {
      const box = row.getBoundingClientRect();
      const info = row.querySelector('.item-info').getBoundingClientRect();
      const actions = row.querySelector('.item-actions')?.getBoundingClientRect();
      if (actions && !apart(info, actions)) faults.push(`${row.textContent.slice(0, 30)}: text and buttons overlap`);
      if (!inside(info, box) || (actions && !inside(actions, box))) faults.push(`${row.textContent.slice(0, 30)}: cut at the side`);
    }
    return faults;
  });
}

const checks = [
  { id: 'gpu', title: 'Graphics card', status: 'ok', detail: 'NVIDIA GeForce RTX 3060 · 6 GB', fix: null, admin: false, reboot: false },
  { id: 'pagefile', title: 'Pagefile', status: 'bad', detail: 'The pagefile is 2 GB; the game needs at least 16 GB to load its streaming data.', fix: 'Set pagefile to 32 GB', admin: true, reboot: true },
  { id: 'preset', title: 'Recommended preset', status: 'warn', detail: 'With 6 GB of video memory Series S and lower textures avoid stutter.', fix: 'Apply preset', admin: false, reboot: false },
  { id: 'hags', title: 'Hardware-accelerated GPU scheduling', status: 'info', detail: 'Could not be read.', fix: null, admin: false, reboot: false },
];

test('the three views at 1120 × 740 and 860 × 580: screenshots kept, nothing overlaps or is cut', { timeout: 120_000 }, async () => {
  for (const viewport of SIZES) {
    const size = `${viewport.width}x${viewport.height}`;
    const app = await openPanels({
      viewport,
      handlers: {
        hardware_info: () => ({ gpu: 'NVIDIA GeForce RTX 3060', vramBytes: 6 * GIB, logicalCores: 12, os: 'Windows 11' }),
        pc_checks: () => checks,
        find_saves: () => [{ dataDir: 'C:\\Users\\player\\AppData\\Local\\Ashmoor\\data', label: 'Ashmoor (local app data)', slots: 4, newest: 1765000000 }],
        inspect_dravik_profile: () => foundProfile(),
        runtime_status: () => statuses({ dlss: 'Missing', streamline: 'Installed', mfg: 'Missing' }),
        list_mods: () => modList([
          modEntry('ReShade.asi', { position: 1, size: 3 * 1024 * 1024 }),
          modEntry('FpsUnlocker.dll', { position: 2 }),
          modEntry('OldTweak.dll', { enabled: false }),
        ], { envOff: true }),
      },
    });
    try {
      for (const view of ['Setup', 'Runtimes', 'Mods']) {
        await app.page.click(`#tab-${view}`);
        await app.settled();
        if (view === 'Runtimes') {
          await app.page.evaluate(() => {
            const P = window.__SORVANE_PAGE__;
            P.state.installRunning = true;
            P.state.latestRuntimeProgress = { id: 'dlss', message: 'nvngx_dlss.dll', bytes: 12 * 1024 * 1024, total: 30 * 1024 * 1024 };
            P.features.refreshRuntimeProgressRows();
          });
        }
        assert.deepEqual(await layoutFaults(app), [], `${view} at ${size}`);
        await shootPages(app, `${view.toLowerCase()}-${size}`, 6);
        await app.page.evaluate(() => {
          const P = window.__SORVANE_PAGE__;
          P.state.installRunning = false;
          P.state.latestRuntimeProgress = null;
        });
      }
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  }
});
