// Screenshots of the Game & Paths panels, the Palette Studio and the keybinds tab at the window's default
// and smallest sizes, kept as <build>/artifacts/panel-*.png; at each size no panel is wider than the
// pane (nothing is cut off at the side).

import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { buildDir } from '../lib/harness.mjs';
import { openSettings, settingsConfig } from './fixtures.mjs';

const SIZES = [{ width: 1120, height: 740 }, { width: 860, height: 580 }];
const artifacts = path.join(buildDir, 'artifacts');

const bindings = {
  sensitivity: 0.135, nativeAim: true, aimSensitivity: 0.0015, invertY: false, menuMouse: true, prompts: 'auto',
  keyboardDriving: true, vehicleAutoCenter: 'auto', nativeActions: true, wheelWeaponSwitch: true, sprintMode: 'tap',
  keys: {
    Headlights: ['H'], QuickThrow: ['G'], SwitchShoulder: ['X'], Dive: ['Ctrl'], VehicleAim: ['Mouse2'],
    Focus: ['CapsLock', 'Mouse4'], MoveUp: ['W'], MoveDown: ['S'], MoveLeft: ['A'], MoveRight: ['D'], Sprint: [],
    RT: ['Mouse1'], LT: ['Mouse2'], A: ['Shift', 'Enter'], B: ['R', 'Backspace'], X: ['Space', 'X'], Y: ['F'],
  },
};

// Elements wider than the pane, by their class names.
const overflowing = (app) => app.page.evaluate(() => {
  const pane = document.getElementById('pane').getBoundingClientRect();
  return [...document.querySelectorAll('#pane *')]
    .filter((el) => {
      const r = el.getBoundingClientRect();
      return r.width > 0 && (r.right > pane.right + 1 || r.left < pane.left - 1);
    })
    .map((el) => `${el.tagName.toLowerCase()}.${el.className}`)
    .slice(0, 5);
});

async function scrollTo(app, selector) {
  await app.page.evaluate((s) => document.querySelector(s).scrollIntoView({ block: 'start' }), selector);
}

for (const viewport of SIZES) {
  const size = `${viewport.width}x${viewport.height}`;
  test(`the paths, theme and keybinds panels at ${size}`, { timeout: 90_000 }, async () => {
    mkdirSync(artifacts, { recursive: true });
    const config = settingsConfig({ paths: { kelnExe: '/games/bad/sorvane.exe' } });
    const app = await openSettings({
      tab: 'game',
      viewport,
      config,
      handlers: {
        check_path: ({ path: value }) => {
          if (value.includes('bad')) throw 'This file is not sorvane.exe';
          return null;
        },
        load_bindings: () => ({ path: '/games/gta6/bindings.ini', exists: false, bindings }),
      },
    });
    try {
      const shot = (name) => app.page.screenshot({ path: path.join(artifacts, `panel-${name}-${size}.png`) });
      await scrollTo(app, '#appearance-section');
      assert.deepEqual(await overflowing(app), []);
      await shot('appearance');
      await scrollTo(app, '#paths-section');
      await shot('paths');
      await app.page.click('#palette-trigger');
      await app.page.click('#palette-tokens-disclosure summary');
      await app.page.waitForTimeout(300); // the drawer's slide
      await shot('palette');
      await app.page.keyboard.press('Escape');

      await app.page.click('#settings-tab-keybinds');
      await app.page.waitForSelector('.kb-action-row');
      assert.deepEqual(await overflowing(app), []);
      await shot('keybinds');
      await app.page.click('#kb-key-A-0');
      await scrollTo(app, '[data-kb-action="LT"]');
      assert.deepEqual(await overflowing(app), []);
      await shot('keybinds-capture');
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });
}
