// How the Settings view saves: the slider delay, the frame-generation choices and the FSR rule, the
// Series S rule, number fields, the reload rules while a save is in flight, and Reset tab.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { noticeText } from '../shell/fixtures.mjs';
import { idle, openSettings, realBootstrap, rows, segments, settingsConfig } from './fixtures.mjs';

// The page's clock stands still from here on: only runFor moves it.
async function pauseClock(app) {
  await app.clock.pauseAt(await app.page.evaluate(() => Date.now() + 1000));
}

function pill(app) {
  return app.page.textContent('#settings-sync-pill');
}

test('a slider drag or arrow keys give one save_settings once the slider has rested 180 ms', { timeout: 60_000 }, async () => {
  const app = await openSettings({ tab: 'upscaling', clock: true });
  try {
    await pauseClock(app);
    const cases = [
      {
        name: 'arrow keys on the sharpening slider',
        move: async () => {
          await app.page.focus('#slider-upscaler_sharpening');
          for (let i = 0; i < 3; i++) await app.page.keyboard.press('ArrowRight');
        },
        key: 'upscaler_sharpening', value: '0.5', readout: '0.5', flash: 'Saved · Upscaler sharpening: 0.5',
      },
      {
        name: 'a mouse drag of the sharpening slider to its left end',
        move: async () => {
          const box = await app.page.locator('#slider-upscaler_sharpening').boundingBox();
          const y = box.y + box.height / 2;
          await app.page.mouse.move(box.x + box.width * 0.5, y);
          await app.page.mouse.down();
          for (const f of [0.4, 0.3, 0.2, 0.1, 0]) await app.page.mouse.move(box.x + box.width * f, y);
          await app.page.mouse.move(box.x - 20, y);
          await app.page.mouse.up();
        },
        key: 'upscaler_sharpening', value: 'off', readout: 'Off', flash: 'Saved · Upscaler sharpening: Off',
      },
    ];
    for (const c of cases) {
      const before = app.callsTo('save_settings').length;
      await c.move();
      await app.clock.runFor(179);
      assert.equal(app.callsTo('save_settings').length, before, `${c.name}: nothing before the delay`);
      assert.equal(await app.page.textContent(`#slider-readout-${c.key}`), c.readout, c.name);
      await app.clock.runFor(2);
      await app.waitForCall('save_settings', { count: before + 1 });
      await idle(app);
      await app.clock.runFor(500);
      assert.equal(app.callsTo('save_settings').length, before + 1, `${c.name}: one save`);
      assert.deepEqual(app.callsTo('save_settings').at(-1).args.changes, { [c.key]: c.value }, c.name);
      assert.equal(await pill(app), c.flash, c.name);
      const row = (await rows(app)).find((r) => r.key === c.key);
      assert.equal(row.modified, true, c.name);
    }
    assert.equal(app.ini.upscaler_sharpening, 'off');
  } finally {
    await app.close();
  }
});

test('gamma: positions, readout and revert to Auto', { timeout: 60_000 }, async () => {
  const app = await openSettings({ ini: { gamma: '20' } });
  try {
    assert.equal(await app.page.inputValue('#slider-gamma'), '20');
    assert.equal(await app.page.textContent('#slider-readout-gamma'), '20 · 2.67γ');
    await app.page.focus('#slider-gamma');
    await app.page.keyboard.press('End');
    await app.page.waitForFunction(() => window.__SORVANE_PAGE__.settingValue('gamma') === '30');
    assert.equal(await app.page.textContent('#slider-readout-gamma'), '30 · 3.20γ');
    await app.waitForCall('save_settings');
    await idle(app);
    assert.deepEqual(app.callsTo('save_settings').at(-1).args.changes, { gamma: '30' });
    await app.page.click('[data-row-key="gamma"] .revert-btn');
    await idle(app);
    assert.equal(await app.page.textContent('#slider-readout-gamma'), 'Auto (2.40)');
    assert.equal(await app.page.inputValue('#slider-gamma'), '15');
    assert.equal(app.ini.gamma, undefined);
  } finally {
    await app.close();
  }
});

test('frame generation choices follow the generator and the GPU; FSR brings 3×/4× down to 2× in one save', { timeout: 60_000 }, async () => {
  const fsr = 'FSR Frame Generation supports 2× only.';
  const xess = 'Intel XeSS Frame Generation runs at 2× on NVIDIA/AMD GPUs (3×/4× require Intel Arc).';
  const cases = [
    // gpu, generator clicked, tooltip of 3× and 4× ('' = enabled), frame generation after the click
    ['NVIDIA GeForce RTX 4080', 'dlss', '', '4x'],
    ['NVIDIA GeForce RTX 4080', 'xess', xess, '2x'],
    ['NVIDIA GeForce RTX 4080', 'default', '', '4x'],
    ['NVIDIA GeForce RTX 4080', 'fsr', fsr, '2x'],
    ['Intel(R) Arc(TM) A770 Graphics', 'xess', '', '4x'],
    ['Intel(R) Arc(TM) A770 Graphics', 'fsr', fsr, '2x'],
  ];
  let app = null;
  let gpu = null;
  try {
    for (const [caseGpu, generator, tooltip, after] of cases) {
      if (caseGpu !== gpu) {
        if (app) await app.close();
        gpu = caseGpu;
        app = await openSettings({ tab: 'upscaling', gpu });
      }
      // Start each case from DLSS at 4× (the generator is offered once frame generation is on).
      await app.page.click('[data-seg-key="frame_generation"][data-seg-value="2x"]');
      await app.page.click('[data-seg-key="frame_generator"][data-seg-value="dlss"]');
      await app.page.click('[data-seg-key="frame_generation"][data-seg-value="4x"]');
      await idle(app);
      const before = app.callsTo('save_settings').length;
      await app.page.click(`[data-seg-key="frame_generator"][data-seg-value="${generator}"]`);
      await idle(app);
      const label = `${gpu} / ${generator}`;
      assert.equal(app.callsTo('save_settings').length, before + 1, label);
      const changes = app.callsTo('save_settings').at(-1).args.changes;
      assert.deepEqual(changes, after === '4x' ? { frame_generator: generator } : { frame_generator: generator, frame_generation: '2x' }, label);
      const buttons = await segments(app, 'frame_generation');
      assert.deepEqual(buttons.map((b) => [b.disabled, b.title]),
        [[false, ''], [false, ''], [tooltip !== '', tooltip], [tooltip !== '', tooltip]], label);
      assert.deepEqual(buttons.filter((b) => b.pressed).map((b) => b.label), [after === '4x' ? '4×' : '2×'], label);
    }
  } finally {
    if (app) await app.close();
  }
});

test('Series S: Native leaves the upscaler modes, and switching to Series S moves Native to Quality', { timeout: 60_000 }, async () => {
  const modes = (app) => app.page.$$eval('#setting-upscaler_mode option', (o) => o.map((x) => x.value));
  const app = await openSettings({
    tab: 'upscaling', ini: { upscaler_mode: 'native' }, config: settingsConfig({ launch: { console: 'series-x' } }),
  });
  try {
    assert.equal((await modes(app)).includes('native'), true);
    assert.equal(await app.page.inputValue('#setting-upscaler_mode'), 'native');
    await app.page.click('#settings-tab-graphics');
    await app.page.click('[data-seg-key="console"][data-seg-value="series-s"]');
    await idle(app);
    assert.equal(app.callsTo('save_config').at(-1).args.config.launch.console, 'series-s');
    assert.deepEqual(app.callsTo('save_settings').at(-1).args.changes, { upscaler_mode: 'quality' });
    assert.equal(app.ini.upscaler_mode, 'quality');
    await app.page.click('#settings-tab-upscaling');
    assert.deepEqual(await modes(app), ['default', 'ultra quality', 'quality', 'balanced', 'performance', 'ultra performance']);
    assert.equal(await app.page.inputValue('#setting-upscaler_mode'), 'quality');

    // Back on Series X, Native is offered again and nothing else changes.
    const settingsSaves = app.callsTo('save_settings').length;
    await app.page.click('#settings-tab-graphics');
    await app.page.click('[data-seg-key="console"][data-seg-value="series-x"]');
    await idle(app);
    assert.equal(app.callsTo('save_settings').length, settingsSaves);
    await app.page.click('#settings-tab-upscaling');
    assert.equal((await modes(app)).includes('native'), true);
  } finally {
    await app.close();
  }
});

test('number fields: unreadable, out of range and empty entries', { timeout: 60_000 }, async () => {
  const app = await openSettings({
    tab: 'advanced', config: settingsConfig({ launch: { mipBias: -0.5, streamBudget: 4096, dstorageCacheGb: 64 } }),
  });
  try {
    const cases = [
      // field, typed text, what reaches launch (undefined: no save), notice
      ['mipBias', '1e400', undefined, 'Enter a valid number for Texture Mip Bias.'],
      ['mipBias', '-0.75', -0.75, ''],
      ['streamBudget', '0', undefined, ''], // below its minimum: the field's own message
      ['streamBudget', '1.5', undefined, ''], // not a whole number
      ['streamBudget', '99999999999999999999', undefined, 'Enter a valid number for Stream Budget.'],
      ['streamBudget', '2048', 2048, ''],
      ['streamBudget', '', null, ''],
      ['dstorageCacheGb', '0', 0, ''],
      ['dstorageCacheGb', '1e400', undefined, 'Enter a valid number for DirectStorage Cache Cap.'],
    ];
    for (const [key, typed, stored, notice] of cases) {
      const label = `${key} "${typed}"`;
      await app.page.evaluate(() => window.__SORVANE_PAGE__.showNotice(''));
      const before = app.callsTo('save_config').length;
      const was = await app.page.evaluate((k) => window.__SORVANE_PAGE__.state.workingConfig.launch[k], key);
      await app.page.click(`#option-${key}`, { clickCount: 3 });
      await app.page.keyboard.press('Control+A');
      await app.page.keyboard.press('Backspace');
      if (typed) await app.page.keyboard.type(typed);
      await app.page.keyboard.press('Enter');
      await app.page.evaluate((k) => document.getElementById(`option-${k}`).blur(), key);
      await app.settled();
      await idle(app);
      const now = await app.page.evaluate((k) => window.__SORVANE_PAGE__.state.workingConfig.launch[k], key);
      if (stored === undefined) {
        assert.equal(app.callsTo('save_config').length, before, `${label}: nothing saved`);
        assert.equal(now, was, `${label}: the option keeps its value`);
      } else {
        assert.equal(app.callsTo('save_config').length, before + 1, `${label}: one save`);
        assert.equal(app.callsTo('save_config').at(-1).args.config.launch[key], stored, label);
      }
      assert.equal(await noticeText(app), notice, label);
    }
  } finally {
    await app.close();
  }
});

test('an unreadable number typed into an empty field, which sends no change event, is reported', { timeout: 60_000 }, async () => {
  // Texture Mip Bias at its default: the field starts empty, and "1e400" leaves its value empty too.
  const app = await openSettings({ tab: 'advanced' });
  try {
    const field = '#option-mipBias';
    const invalid = () => app.page.$eval(field, (el) => el.getAttribute('aria-invalid'));
    const cases = [
      // typed text, how the focus leaves, notice afterwards
      ['1e400', 'Tab', 'Enter a valid number for Texture Mip Bias.'],
      ['1e400', 'Enter', 'Enter a valid number for Texture Mip Bias.'],
      ['-', 'Tab', 'Enter a valid number for Texture Mip Bias.'],
    ];
    for (const [typed, leave, notice] of cases) {
      const label = `"${typed}" then ${leave}`;
      await app.page.evaluate(() => window.__SORVANE_PAGE__.showNotice(''));
      await app.page.click(field);
      await app.page.keyboard.press('Control+A');
      await app.page.keyboard.press('Backspace');
      await app.page.keyboard.type(typed);
      assert.equal(await invalid(), 'true', `${label}: marked while typed`);
      assert.equal(await noticeText(app), '', `${label}: no notice while typing`);
      await app.page.keyboard.press(leave);
      if (leave === 'Enter') await app.page.evaluate((f) => document.querySelector(f).blur(), field);
      await idle(app);
      assert.equal(await noticeText(app), notice, label);
      assert.equal(app.callsTo('save_config').length, 0, `${label}: nothing saved`);
    }

    // Typing on to a readable number withdraws the notice and the mark; leaving then saves the number.
    await app.page.click(field);
    await app.page.keyboard.press('End');
    await app.page.keyboard.type('0.25');
    assert.equal(await invalid(), null);
    assert.equal(await noticeText(app), '');
    await app.page.keyboard.press('Tab');
    await idle(app);
    assert.equal(app.callsTo('save_config').at(-1).args.config.launch.mipBias, -0.25);
  } finally {
    await app.close();
  }
});

test('reloads: none while a save is in flight, a stale reply is dropped, a changed file re-renders', { timeout: 60_000 }, async () => {
  const app = await openSettings({ tab: 'upscaling', clock: true });
  try {
    await pauseClock(app);
    // A poll during a save is not sent.
    const held = app.hold('save_settings');
    await app.page.click('[data-seg-key="upscaler"][data-seg-value="fsr"]');
    const save = await held.next();
    const loads = app.callsTo('load_settings').length;
    await app.clock.runFor(5100);
    assert.equal(app.callsTo('load_settings').length, loads, 'no poll while the save is in flight');
    save.resolve({ upscaler: 'fsr' });
    held.release();
    await idle(app);
    app.ini.upscaler = 'fsr';

    // A poll whose reply comes after a flush is ignored.
    const heldLoad = app.hold('load_settings');
    await app.clock.runFor(2500);
    const poll = await heldLoad.next();
    await app.page.click('[data-seg-key="upscaler"][data-seg-value="xess"]');
    await idle(app);
    poll.resolve({ upscaler: 'fsr' });
    heldLoad.release();
    await app.settled();
    const pressed = async () => (await segments(app, 'upscaler')).filter((b) => b.pressed).map((b) => b.label);
    assert.deepEqual(await pressed(), ['XeSS']);

    // Another program changed the file: the next poll shows it.
    app.ini.upscaler = 'dlss';
    await app.clock.runFor(2500);
    await app.settled();
    assert.deepEqual(await pressed(), ['DLSS']);
  } finally {
    await app.close();
  }
});

test('Reset tab: one configuration save and one settings save per tab', { timeout: 60_000 }, async () => {
  const defaults = realBootstrap().defaultLaunch;
  const untested = realBootstrap().definitions.filter((d) => d.advanced).map((d) => d.key);
  const app = await openSettings({
    tab: 'advanced',
    ini: { taa: '1', water_quality: 'high', upscaler: 'fsr', hdr: 'on' },
    config: settingsConfig({ launch: { mipBias: -1, streamBudget: 2048, mfgUnlocker: '/mods/mfg.dll', console: 'series-x', vsync: true } }),
  });
  try {
    await app.page.click('#reset-tab-btn');
    await idle(app);
    assert.equal(app.callsTo('save_config').length, 1);
    const launch = app.callsTo('save_config')[0].args.config.launch;
    assert.deepEqual([launch.mipBias, launch.streamBudget, launch.mfgUnlocker], [defaults.mipBias, defaults.streamBudget, defaults.mfgUnlocker]);
    assert.deepEqual([launch.console, launch.vsync], ['series-x', true], 'options of other tabs stay');
    assert.equal(app.callsTo('save_settings').length, 1);
    const changes = app.callsTo('save_settings')[0].args.changes;
    for (const key of ['taa', 'scaling_mode', 'sync_interval', ...untested]) assert.equal(changes[key], 'default', key);
    assert.equal(changes.upscaler, undefined);
    assert.deepEqual(app.ini, { upscaler: 'fsr', hdr: 'on' });
    assert.equal(await pill(app), 'Saved · Advanced reset');
    assert.equal((await rows(app)).some((r) => r.modified), false);

    // Graphics: its launch options and settings in one save each.
    await app.page.click('#settings-tab-graphics');
    await app.page.click('#reset-tab-btn');
    await idle(app);
    assert.equal(app.callsTo('save_config').length, 2);
    assert.deepEqual([app.callsTo('save_config')[1].args.config.launch.console, app.callsTo('save_config')[1].args.config.launch.vsync],
      [defaults.console, defaults.vsync]);
    assert.equal(app.callsTo('save_settings').length, 2);
    assert.equal(app.callsTo('save_settings')[1].args.changes.hdr, 'default');
    assert.deepEqual(app.ini, { upscaler: 'fsr' });
    assert.equal(await pill(app), 'Saved · Graphics reset');

    // Nothing of the configuration left to reset: no configuration save.
    await app.page.click('#reset-tab-btn');
    await idle(app);
    assert.equal(app.callsTo('save_config').length, 2);
    assert.equal(app.callsTo('save_settings').length, 3);
  } finally {
    await app.close();
  }
});
