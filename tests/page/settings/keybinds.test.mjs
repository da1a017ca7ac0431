// The keybinds tab over a fake bindings.ini: capture of keys, mouse buttons and the wheel with the
// replacement rules, the Esc button against the Escape key, keyboard use, the sensitivities, the
// option buttons, the first-save path rule, reset and load failures.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { buildDir } from '../lib/harness.mjs';
import { noticeText } from '../shell/fixtures.mjs';
import { idle, openSettings, settingsConfig } from './fixtures.mjs';

let defaults = null;

// The launcher's default bindings, as load_bindings answers them when there is no file.
function defaultBindings() {
  if (!defaults) {
    const dir = mkdtempSync(path.join(tmpdir(), 'sorvane-kb-'));
    try {
      const home = path.join(dir, 'home');
      const result = spawnSync(path.join(buildDir, 'bin', 'launcher-host'), [], {
        cwd: dir,
        input: `${JSON.stringify({ id: 1, cmd: 'load_bindings', args: { bindingsPath: path.join(dir, 'none.ini'), gameDir: '' } })}\n`,
        env: { ...process.env, HOME: home, XDG_CONFIG_HOME: path.join(home, '.config'), XDG_DATA_HOME: path.join(home, '.local', 'share') },
        encoding: 'utf8',
        timeout: 20_000,
      });
      const line = (result.stdout || '').split('\n').find((l) => l.includes('"id":1'));
      if (!line) throw new Error(`launcher-host gave no bindings: ${result.stderr}`);
      defaults = JSON.parse(line).ok.bindings;
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  }
  return JSON.parse(JSON.stringify(defaults));
}

// A bindings.ini held in memory; saves answer what they were given, as written.
function bindingsFile({ keys = {}, exists = true, file = '/games/gta6/bindings.ini' } = {}) {
  const held = { bindings: defaultBindings(), exists };
  Object.assign(held.bindings.keys, keys);
  const reply = () => ({ path: file, exists: held.exists, bindings: JSON.parse(JSON.stringify(held.bindings)) });
  return {
    held,
    load_bindings: () => reply(),
    save_bindings: ({ bindings }) => {
      held.bindings = bindings;
      held.exists = true;
      return reply();
    },
    reset_bindings: () => {
      held.bindings = defaultBindings();
      held.exists = true;
      return reply();
    },
  };
}

async function openKeybinds({ keys, config, handlers = {}, ...rest } = {}) {
  const file = bindingsFile({ keys });
  const { held, ...fileHandlers } = file;
  const app = await openSettings({ tab: 'keybinds', config, handlers: { ...fileHandlers, ...handlers }, ...rest });
  await app.page.waitForSelector('.kb-action-row');
  app.file = held;
  return app;
}

const pills = (app, action) => app.page.$$eval(`[data-kb-action="${action}"] .kb-key`, (b) => b.map((x) => x.textContent));
const savedKeys = (app, action) => app.callsTo('save_bindings').at(-1).args.bindings.keys[action];

async function capture(app, action, slot) {
  const selector = slot === null ? `#kb-add-${action}` : `#kb-key-${action}-${slot}`;
  await app.page.click(selector);
  await app.page.waitForSelector('#kb-capture-box');
}

test('a captured key replaces its slot and stands once; adding a key already there still saves', { timeout: 90_000 }, async () => {
  const app = await openKeybinds({ keys: { RB: ['Q', 'E', 'C'], RT: ['Mouse1'] } });
  try {
    assert.deepEqual(await pills(app, 'RB'), ['Q', 'E', 'C']);
    const cases = [[1, 'KeyQ', ['Q', 'C']], [2, 'KeyQ', ['E', 'Q']], [0, 'KeyC', ['C', 'E']]];
    for (const [slot, code, expected] of cases) {
      app.file.bindings.keys.RB = ['Q', 'E', 'C'];
      await app.page.click('#kb-reload');
      await app.settled();
      await capture(app, 'RB', slot);
      await app.page.keyboard.press(code.replace('Key', ''));
      await idle(app);
      assert.deepEqual(savedKeys(app, 'RB'), expected, `${code} into slot ${slot}`);
      assert.deepEqual(await pills(app, 'RB'), expected);
    }
    assert.equal(await app.page.textContent('#settings-sync-pill'), 'Keybind saved');

    // The left mouse button onto an action that has it already: no change, one save all the same.
    const saves = app.callsTo('save_bindings').length;
    await capture(app, 'RT', null);
    await app.page.click('#kb-capture-box .kb-capture-text');
    await idle(app);
    assert.equal(app.callsTo('save_bindings').length, saves + 1);
    assert.deepEqual(savedKeys(app, 'RT'), ['Mouse1']);
    assert.deepEqual(await pills(app, 'RT'), ['LMB'], 'the release of that click starts no new capture');
    assert.equal(await app.page.locator('#kb-capture-box').count(), 0);

    // Removing a key saves at once.
    await app.page.click('[data-kb-remove="RB"][data-kb-index="0"]');
    await idle(app);
    assert.deepEqual(savedKeys(app, 'RB'), ['E'], 'from [C, E]');
    assert.equal(await app.page.textContent('#settings-sync-pill'), 'Keybind removed');
    assert.equal(await app.page.getAttribute('[data-kb-remove="RB"][data-kb-index="0"]', 'aria-label'), 'Remove E from Cover / Car Fire');
    assert.equal(await app.page.evaluate(() => document.activeElement.id), 'kb-key-RB-0', 'the focus stays in the list');
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('Escape cancels, the Esc button binds Esc; keys, buttons and the wheel get their names', { timeout: 90_000 }, async () => {
  const app = await openKeybinds({ keys: { Sprint: [], Y: ['F'] } });
  try {
    assert.equal(await app.page.textContent('#kb-add-Sprint'), '+ Bind');
    await capture(app, 'Sprint', null);
    await app.page.keyboard.press('Escape');
    assert.equal(await app.page.locator('#kb-capture-box').count(), 0);
    assert.equal(app.callsTo('save_bindings').length, 0, 'Escape binds nothing');
    assert.equal(await app.page.evaluate(() => document.activeElement.id), 'kb-add-Sprint', 'the focus is back where it was');

    await capture(app, 'Sprint', null);
    assert.equal(await app.page.getAttribute('[data-kb-bind-esc]', 'title'), 'Bind Escape key');
    await app.page.click('[data-kb-bind-esc]');
    await idle(app);
    assert.deepEqual(savedKeys(app, 'Sprint'), ['Esc']);

    const presses = [
      [async () => app.page.keyboard.press('Home'), '0x24', 'Home'],
      [async () => app.page.keyboard.press('NumpadEnter'), 'Enter', 'Enter'],
      [async () => app.page.keyboard.press('ShiftRight'), 'Shift', 'Shift'],
      [async () => app.page.keyboard.press('F7'), 'F7', 'F7'],
      [async () => app.page.mouse.wheel(0, 120), 'WheelDown', 'Wheel ↓'],
      [async () => app.page.mouse.wheel(0, -120), 'WheelUp', 'Wheel ↑'],
      [async () => app.page.click('#kb-capture-box .kb-capture-text', { button: 'right' }), 'Mouse2', 'RMB'],
      [async () => app.page.click('#kb-capture-box .kb-capture-text', { button: 'middle' }), 'Mouse3', 'MMB'],
    ];
    for (const [press, name, label] of presses) {
      app.file.bindings.keys.Y = ['F'];
      await app.page.click('#kb-reload');
      await app.settled();
      await capture(app, 'Y', 0);
      await press();
      await idle(app);
      assert.deepEqual(savedKeys(app, 'Y'), [name], name);
      assert.deepEqual(await pills(app, 'Y'), [label]);
      assert.equal(await app.page.getAttribute('#kb-key-Y-0', 'title'), `Click to rebind (${name})`);
    }
    // A key with no name is ignored and the capture goes on.
    await capture(app, 'Y', 0);
    await app.page.keyboard.press('Meta');
    assert.equal(await app.page.locator('#kb-capture-box').count(), 1);
    await app.page.click('[data-kb-cancel]');
    assert.equal(await app.page.locator('#kb-capture-box').count(), 0);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('capture from the keyboard alone: the focus goes to the box and back to the new key', { timeout: 60_000 }, async () => {
  const app = await openKeybinds({ keys: { MoveUp: ['W'] } });
  try {
    await app.page.focus('#kb-key-MoveUp-0');
    await app.page.keyboard.press('Enter');
    await app.page.waitForSelector('#kb-capture-box');
    assert.equal(await app.page.evaluate(() => document.activeElement.id), 'kb-capture-box');
    await app.page.keyboard.press('Tab'); // every key is captured, Tab included
    await idle(app);
    assert.deepEqual(savedKeys(app, 'MoveUp'), ['Tab']);
    assert.equal(await app.page.evaluate(() => document.activeElement.id), 'kb-key-MoveUp-0');
    // Escape during a capture does not reach the rest of the page (the theme drawer, for one).
    await app.page.keyboard.press('Enter');
    await app.page.keyboard.press('Escape');
    assert.equal(await app.page.evaluate(() => document.activeElement.id), 'kb-key-MoveUp-0');
    assert.equal(app.callsTo('save_bindings').length, 1);
    // Switching settings tabs ends a capture.
    await app.page.keyboard.press('Enter');
    await app.page.evaluate(() => document.getElementById('settings-tab-game').click());
    await app.page.evaluate(() => document.getElementById('settings-tab-keybinds').click());
    assert.equal(await app.page.locator('#kb-capture-box').count(), 0);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('sensitivities: typed values are clamped or refused, the slider saves once it rests', { timeout: 60_000 }, async () => {
  const app = await openKeybinds({ clock: true });
  try {
    await app.clock.pauseAt(await app.page.evaluate(() => Date.now() + 1000));
    const commit = async (id, text) => {
      await app.page.fill(`#${id}`, text);
      await app.page.press(`#${id}`, 'Enter');
      await app.page.evaluate((i) => document.getElementById(i).blur(), id);
    };
    await commit('kb-num-sensitivity', '10');
    await idle(app);
    assert.equal(app.callsTo('save_bindings').at(-1).args.bindings.sensitivity, 5);
    assert.equal(await app.page.inputValue('#kb-num-sensitivity'), '5');
    assert.equal(await app.page.textContent('#settings-sync-pill'), 'Sensitivity saved');
    assert.equal(await app.page.getAttribute('#kb-range-sensitivity', 'style'), '--fill: 100%');
    const saves = app.callsTo('save_bindings').length;
    for (const bad of ['0', '-1']) {
      await commit('kb-num-sensitivity', bad);
      assert.equal(await app.page.inputValue('#kb-num-sensitivity'), '5', bad);
    }
    await commit('kb-num-aimSensitivity', '0.00001');
    await idle(app);
    assert.equal(app.callsTo('save_bindings').at(-1).args.bindings.aimSensitivity, 0.00005);
    assert.equal(app.callsTo('save_bindings').length, saves + 1, 'refused values save nothing');

    const slide = (value) => app.page.locator('#kb-range-sensitivity').evaluate((el, v) => {
      el.value = v;
      el.dispatchEvent(new Event('input', { bubbles: true }));
    }, value);
    await slide('0.1');
    await app.clock.runFor(100);
    await slide('0.2');
    await app.clock.runFor(170);
    await app.settled();
    assert.equal(app.callsTo('save_bindings').length, saves + 1);
    assert.equal(await app.page.inputValue('#kb-num-sensitivity'), '0.2', 'the number field follows the slider');
    await app.clock.runFor(20);
    await idle(app);
    assert.equal(app.callsTo('save_bindings').length, saves + 2);
    assert.equal(app.callsTo('save_bindings').at(-1).args.bindings.sensitivity, 0.2);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('switches and option buttons save with their labels; reset leaves the DualSense options', { timeout: 60_000 }, async () => {
  const app = await openKeybinds({ keys: { MoveUp: ['Up'] } });
  try {
    assert.equal(await app.page.getAttribute('#kb-sprintMode-tap', 'aria-pressed'), 'true');
    const steps = [
      ['#kb-sprintMode-holda', 'sprintMode', 'holda', 'Sprint mode saved'],
      ['#kb-prompts-playstation', 'prompts', 'playstation', 'Button prompts saved'],
      ['#kb-vehicleAutoCenter-on', 'vehicleAutoCenter', 'on', 'Vehicle auto-center saved'],
      ['#kb-bool-invertY', 'invertY', true, 'Saved'],
    ];
    for (const [selector, field, value, flash] of steps) {
      await app.page.click(selector);
      await idle(app);
      assert.equal(app.callsTo('save_bindings').at(-1).args.bindings[field], value, field);
      assert.equal(await app.page.textContent('#settings-sync-pill'), flash);
    }
    assert.equal(await app.page.getAttribute('#kb-sprintMode-holda', 'aria-pressed'), 'true');
    assert.equal(await app.page.evaluate(() => document.activeElement.id), 'kb-bool-invertY');
    assert.equal(app.callsTo('save_bindings').length, steps.length, 'a switch saves once per change');

    const configSaves = app.callsTo('save_config').length;
    await app.page.click('#reset-tab-btn');
    await idle(app);
    assert.equal(app.callsTo('reset_bindings').length, 1);
    assert.deepEqual(app.callsTo('reset_bindings')[0].args, { bindingsPath: '/games/gta6/bindings.ini', gameDir: '/games/gta6' });
    assert.equal(app.callsTo('save_config').length, configSaves, 'the DualSense launch options stay as they are');
    assert.equal(await app.page.textContent('#settings-sync-pill'), 'Keybinds reset');
    assert.deepEqual(await pills(app, 'MoveUp'), ['W']);
    assert.equal(await app.page.getAttribute('#kb-sprintMode-tap', 'aria-pressed'), 'true');
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('the first save stores the written file as the bindings path', { timeout: 60_000 }, async () => {
  const app = await openKeybinds({ config: settingsConfig({ paths: { bindings: '' } }) });
  try {
    assert.equal(await app.page.textContent('.kb-file'), '/games/gta6/bindings.ini');
    await capture(app, 'MoveUp', 0);
    await app.page.keyboard.press('KeyZ');
    await idle(app);
    assert.deepEqual(app.callsTo('save_bindings')[0].args.bindingsPath, '');
    const configs = app.callsTo('save_config');
    assert.equal(configs.length, 1);
    assert.equal(configs[0].args.config.paths.bindings, '/games/gta6/bindings.ini');
    await capture(app, 'MoveUp', 0);
    await app.page.keyboard.press('KeyW');
    await idle(app);
    assert.equal(app.callsTo('save_bindings').at(-1).args.bindingsPath, '/games/gta6/bindings.ini');
    assert.equal(app.callsTo('save_config').length, 1, 'only the first save stores the path');

    // A failed save keeps the page's edit and says why.
    app.handle('save_bindings', () => { throw 'Stick sensitivity must be between 0.005 and 5.0'; });
    await app.page.click('#kb-sprintMode-click');
    await idle(app);
    assert.equal(await noticeText(app), 'Stick sensitivity must be between 0.005 and 5.0');
    assert.equal(await app.page.getAttribute('#kb-sprintMode-click', 'aria-pressed'), 'true');
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('a failed load shows the error and Retry; a loud retry also reports it', { timeout: 60_000 }, async () => {
  const file = bindingsFile();
  let fail = 'bindings.ini line 7: unknown binding \'Foo\'';
  const app = await openSettings({
    tab: 'keybinds',
    config: settingsConfig({ paths: { bindings: '/games/bindings.ini' } }),
    handlers: {
      load_bindings: (args) => {
        if (fail) throw fail;
        return file.load_bindings(args);
      },
    },
  });
  try {
    assert.equal(await app.page.textContent('.kb-error-text'), "bindings.ini line 7: unknown binding 'Foo'");
    assert.equal(await noticeText(app), '', 'the silent start-up load shows no notice');
    fail = 'Reading /games/bindings.ini: denied';
    await app.page.click('#kb-retry');
    await app.settled();
    assert.equal(await noticeText(app), 'Reading /games/bindings.ini: denied');
    assert.equal(await app.page.textContent('.kb-error-text'), 'Reading /games/bindings.ini: denied');
    fail = null;
    await app.page.click('#kb-retry');
    await app.settled();
    assert.equal(await noticeText(app), 'Reloaded bindings.ini from disk.');
    assert.equal(await app.page.textContent('.kb-file'), '/games/gta6/bindings.ini');
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('a load overtaken by a path change is dropped; the minigame group remembers being opened', { timeout: 60_000 }, async () => {
  const oldFile = bindingsFile({ keys: { MoveUp: ['O'] }, file: '/old/bindings.ini' });
  const newFile = bindingsFile({ keys: { MoveUp: ['N'] }, file: '/games/gta6-b/bindings.ini' });
  const app = await openKeybinds({ handlers: { check_path: () => null } });
  try {
    await app.page.click('#kb-look-disclosure summary');
    await app.page.click('#kb-sprintMode-click');
    await idle(app);
    assert.equal(await app.page.evaluate(() => document.getElementById('kb-look-disclosure').open), true, 'kept across re-renders');

    const held = app.hold('load_bindings');
    await app.page.click('#kb-reload');
    const stale = await held.next();
    await app.page.evaluate(() => window.__SORVANE_PAGE__.features.editPath('gameDir', '/games/gta6-b'));
    const fresh = await held.next();
    held.release();
    fresh.resolve(newFile.load_bindings());
    await app.page.waitForSelector('#kb-key-MoveUp-0');
    stale.resolve(oldFile.load_bindings());
    await app.settled();
    assert.deepEqual(await pills(app, 'MoveUp'), ['N']);
    assert.equal(await app.page.textContent('.kb-file-path'), '/games/gta6-b/bindings.ini');
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});
