// The two save chains, the settings store and the reload rules.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { noticeText, openReady, readyConfig, settingsIni, text } from './fixtures.mjs';

function page(app, fn, arg) {
  return app.page.evaluate(fn, arg);
}

test('a held-back save_config delays the next one, which carries its own snapshot', { timeout: 20_000 }, async () => {
  const app = await openReady();
  try {
    const held = app.hold('save_config');
    await page(app, () => {
      const P = window.__SORVANE_PAGE__;
      P.state.workingConfig.launch.perfOverlay = true;
      P.saveConfigSnapshot('first');
      P.state.workingConfig.launch.perfOverlay = false;
      P.state.workingConfig.paths.cacheDir = '/other/cache';
      P.saveConfigSnapshot('second');
    });
    const first = await held.next();
    await app.page.waitForTimeout(100);
    assert.equal(app.callsTo('save_config').length, 1, 'the second waits for the first');
    assert.equal(first.args.config.launch.perfOverlay, true);
    assert.equal(first.args.config.paths.cacheDir, '/games/cache');
    first.resolve(null);
    const second = await held.next();
    assert.equal(second.args.config.launch.perfOverlay, false);
    assert.equal(second.args.config.paths.cacheDir, '/other/cache');
    second.resolve(null);
    await app.page.waitForFunction(() => window.__SORVANE_PAGE__.save.saveCount === 0);
  } finally {
    await app.close();
  }
});

test('a failed save shows its error and the chain goes on; the caller sees the failure', { timeout: 20_000 }, async () => {
  const app = await openReady();
  try {
    const held = app.hold('save_config');
    const outcome = page(app, async () => {
      const P = window.__SORVANE_PAGE__;
      const first = P.saveConfigSnapshot('one').then(() => 'saved', (e) => `failed: ${e}`);
      const second = P.saveConfigSnapshot('two').then(() => 'saved', (e) => `failed: ${e}`);
      return Promise.all([first, second]);
    });
    (await held.next()).reject('Replacing launcher-config.json: No space left on device (os error 28)');
    (await held.next()).resolve(null);
    assert.deepEqual(await outcome, ['failed: Replacing launcher-config.json: No space left on device (os error 28)', 'saved']);
    assert.equal(await text(app, '.notice-text'), 'Replacing launcher-config.json: No space left on device (os error 28)');
    assert.equal(await app.page.isVisible('#notice.error'), true);

    // The settings chain survives a failure too, and reloads the file afterwards.
    const loadsBefore = app.callsTo('load_settings').length;
    const settings = app.hold('save_settings');
    await page(app, () => {
      const P = window.__SORVANE_PAGE__;
      P.setSettingValue('upscaler', 'fsr');
      P.setSettingValue('upscaler', 'dlss');
    });
    (await settings.next()).reject('Reading settings.ini: invalid UTF-8');
    const next = await settings.next();
    assert.deepEqual(next.args, { dataDir: '/games/data', changes: { upscaler: 'dlss' } });
    next.resolve({ upscaler: 'dlss' });
    await app.waitForCall('load_settings', { count: loadsBefore + 1 });
    assert.equal(await text(app, '.notice-text'), 'Reading settings.ini: invalid UTF-8');
  } finally {
    await app.close();
  }
});

test('saves in flight hold settings reloads off, and a load reply older than a flush is dropped', { timeout: 20_000 }, async () => {
  const app = await openReady();
  try {
    await app.page.waitForFunction(() => window.__SORVANE_PAGE__.save.saveCount === 0);
    const loads = () => app.callsTo('load_settings').length;

    // A reload while a save is in flight is not sent.
    const saves = app.hold('save_settings');
    await page(app, () => { window.__SORVANE_PAGE__.setSettingValue('upscaler', 'fsr'); });
    const save = await saves.next();
    const before = loads();
    await page(app, () => { window.__SORVANE_PAGE__.reloadSettings(); });
    await app.page.evaluate(() => window.dispatchEvent(new Event('focus')));
    assert.equal(loads(), before);
    save.resolve({ upscaler: 'fsr' });
    saves.release();
    await app.page.waitForFunction(() => window.__SORVANE_PAGE__.save.saveCount === 0);

    // A load that started before a change is dropped when its reply comes after the flush.
    const held = app.hold('load_settings');
    const reloading = page(app, () => window.__SORVANE_PAGE__.reloadSettings(true));
    const load = await held.next();
    await page(app, () => { window.__SORVANE_PAGE__.setSettingValue('upscaler', 'xess'); });
    await app.page.waitForFunction(() => window.__SORVANE_PAGE__.save.saveCount === 0);
    load.resolve({ upscaler: 'off' });
    await reloading;
    assert.equal(await page(app, () => window.__SORVANE_PAGE__.settingValue('upscaler')), 'xess');
    assert.notEqual(await noticeText(app), 'Reloaded settings.ini from disk.');

    // A current loud reload replaces the values and says so.
    held.release();
    app.handle('load_settings', () => ({ upscaler: 'off', frame_generation: '2x' }));
    await page(app, () => window.__SORVANE_PAGE__.reloadSettings(true));
    assert.equal(await page(app, () => window.__SORVANE_PAGE__.settingValue('frame_generation')), '2x');
    assert.equal(await text(app, '.notice-text'), 'Reloaded settings.ini from disk.');
  } finally {
    await app.close();
  }
});

test('FSR as frame generator while frame generation is 4× saves both in one call', { timeout: 20_000 }, async () => {
  const { load_settings, save_settings } = settingsIni({ frame_generation: '4x' });
  const app = await openReady({ handlers: { load_settings, save_settings } });
  try {
    await app.page.waitForFunction(() => window.__SORVANE_PAGE__.settingValue('frame_generation') === '4x');
    await page(app, () => window.__SORVANE_PAGE__.setSettingValue('frame_generator', 'fsr'));
    const call = await app.waitForCall('save_settings');
    assert.deepEqual(call.args.changes, { frame_generator: 'fsr', frame_generation: '2x' });
    // XeSS limits it too on a GPU that is not Intel; "default" removes a key.
    await page(app, () => window.__SORVANE_PAGE__.setSettingValue('frame_generation', '3x'));
    await page(app, () => window.__SORVANE_PAGE__.setSettingValue('frame_generator', 'xess'));
    const third = await app.waitForCall('save_settings', { count: 3 });
    assert.deepEqual(third.args.changes, { frame_generator: 'xess', frame_generation: '2x' });
  } finally {
    await app.close();
  }
});

test('without a data folder a settings change shows the notice and sends nothing', { timeout: 20_000 }, async () => {
  const app = await openReady({ config: readyConfig({ paths: { dataDir: '' } }) });
  try {
    await page(app, () => { window.__SORVANE_PAGE__.setSettingValue('upscaler', 'fsr'); });
    assert.equal(await text(app, '.notice-text'), 'Configure Data Directory in Settings → Game & Paths to save settings.ini.');
    assert.equal(app.callsTo('save_settings').length, 0);
    assert.equal(app.callsTo('load_settings').length, 0, 'no reloads without a data folder');
  } finally {
    await app.close();
  }
});

test('console Series S with Native upscaling saves the console and switches the mode to Quality', { timeout: 20_000 }, async () => {
  const app = await openReady({ handlers: { load_settings: () => ({ upscaler_mode: 'native' }) } });
  try {
    await app.page.waitForFunction(() => window.__SORVANE_PAGE__.settingValue('upscaler_mode') === 'native');
    await page(app, () => window.__SORVANE_PAGE__.setLaunchOption('console', 'series-s'));
    const settings = await app.waitForCall('save_settings');
    assert.deepEqual(settings.args.changes, { upscaler_mode: 'quality' });
    const config = await app.waitForCall('save_config');
    assert.equal(config.args.config.launch.console, 'series-s');
  } finally {
    await app.close();
  }
});

test('a change on the Settings view re-renders its tab and gives the focus back', { timeout: 30_000 }, async () => {
  const app = await openReady();
  try {
    await app.page.evaluate(() => {
      const P = window.__SORVANE_PAGE__;
      const markup = () => {
        const c = P.state.workingConfig.launch.console;
        return ['series-s', 'series-x'].map((v) => `<button type="button" data-seg-kind="option" data-seg-key="console" data-seg-value="${v}" aria-pressed="${v === c}">${v}</button>`).join('')
          + `<input id="stream-budget" value="${P.state.workingConfig.launch.streamBudget ?? ''}">`;
      };
      P.views.Settings.render = markup;
      P.features.renderSettingsTab = () => { document.getElementById('pane').innerHTML = markup(); };
    });
    await app.page.click('#tab-Settings');
    await app.page.focus('[data-seg-value="series-s"]');
    const before = await app.page.$('[data-seg-value="series-s"]');
    await app.page.evaluate(() => { window.__SORVANE_PAGE__.setLaunchOption('console', 'series-s'); });
    const after = await app.page.evaluate(() => {
      const el = document.activeElement;
      return { value: el.getAttribute('data-seg-value'), pressed: el.getAttribute('aria-pressed') };
    });
    assert.deepEqual(after, { value: 'series-s', pressed: 'true' });
    assert.equal(await before.evaluate((el) => el.isConnected), false, 'the tab was rendered anew');

    await app.page.focus('#stream-budget');
    await app.page.evaluate(() => { window.__SORVANE_PAGE__.setLaunchOption('streamBudget', 4096); });
    assert.deepEqual(await app.page.evaluate(() => [document.activeElement.id, document.activeElement.value]), ['stream-budget', '4096']);
  } finally {
    await app.close();
  }
});

test('a view that fails to re-render after a failed save does not stop the later saves', { timeout: 20_000 }, async () => {
  const app = await openReady();
  try {
    await app.settled();
    app.handle('save_settings', () => { throw 'Replacing settings.ini: disk full'; });
    app.handle('load_settings', () => ({ upscaler: 'off' }));
    await page(app, () => {
      const P = window.__SORVANE_PAGE__;
      P.features.renderQuickSettings = () => { throw new Error('The quick settings cannot be drawn'); };
      P.setSettingValue('upscaler', 'fsr');
    });
    await app.settled();
    assert.equal(await text(app, '.notice-text'), 'The quick settings cannot be drawn');

    app.handle('save_settings', ({ changes }) => ({ ...changes }));
    await page(app, () => { window.__SORVANE_PAGE__.setSettingValue('upscaler', 'dlss'); });
    const second = await app.waitForCall('save_settings', { count: 2 });
    assert.deepEqual(second.args.changes, { upscaler: 'dlss' });
    await app.page.waitForFunction(() => window.__SORVANE_PAGE__.save.saveCount === 0);
  } finally {
    await app.close();
  }
});
