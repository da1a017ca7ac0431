// The sync pill: Saving…, the saved flash for 2400 ms, Auto-saved; the flash labels; the slider delay.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { openReady } from './fixtures.mjs';

async function pill(app) {
  return app.page.evaluate(() => {
    const el = document.getElementById('settings-sync-pill');
    return {
      text: el.textContent,
      busy: el.classList.contains('is-busy'),
      flash: el.classList.contains('is-flash'),
      dot: el.querySelector('.status-dot').className.replace('status-dot ', ''),
    };
  });
}

async function openWithPill(options = {}) {
  const app = await openReady({ clock: true, ...options });
  await app.page.evaluate(() => {
    const P = window.__SORVANE_PAGE__;
    P.views.Settings.render = () => P.syncPillMarkup();
  });
  await app.page.click('#tab-Settings');
  await app.page.waitForFunction(() => window.__SORVANE_PAGE__.save.saveCount === 0);
  // The page's clock stands still from here, so the flash times below are exact on a busy machine too.
  await app.clock.pauseAt(await app.page.evaluate(() => Date.now() + 1000));
  return app;
}

test('Saving… while a save is in flight, then the flash for 2400 ms, then Auto-saved', { timeout: 30_000 }, async () => {
  const app = await openWithPill();
  try {
    await app.clock.runFor(3000);
    assert.deepEqual(await pill(app), { text: 'Auto-saved', busy: false, flash: false, dot: 'ok' });
    assert.equal(await app.page.getAttribute('#settings-sync-pill', 'title'), 'Changes save automatically');

    const held = app.hold('save_config');
    await app.page.evaluate(() => { window.__SORVANE_PAGE__.setLaunchOption('resolution', '1920x1080'); });
    const call = await held.next();
    assert.deepEqual(await pill(app), { text: 'Saving…', busy: true, flash: false, dot: 'live' });
    call.resolve(null);
    await app.page.waitForFunction(() => window.__SORVANE_PAGE__.save.saveCount === 0);
    assert.deepEqual(await pill(app), { text: 'Saved · Resolution: 1920×1080', busy: false, flash: true, dot: 'ok' });

    await app.clock.runFor(2300);
    assert.equal((await pill(app)).text, 'Saved · Resolution: 1920×1080');
    // A second flash restarts the 2400 ms.
    await app.page.evaluate(() => window.__SORVANE_PAGE__.showSavedFlash('Saved · VSync: On'));
    await app.clock.runFor(2300);
    assert.equal((await pill(app)).text, 'Saved · VSync: On');
    await app.clock.runFor(100);
    assert.deepEqual(await pill(app), { text: 'Auto-saved', busy: false, flash: false, dot: 'ok' });

    // A failed save shows no flash.
    app.handle('save_config', () => { throw 'Replacing launcher-config.json: denied'; });
    held.release();
    await app.page.evaluate(() => { window.__SORVANE_PAGE__.setLaunchOption('vsync', true); });
    await app.page.waitForFunction(() => window.__SORVANE_PAGE__.save.saveCount === 0);
    assert.equal((await pill(app)).text, 'Auto-saved');
  } finally {
    await app.close();
  }
});

test('launch option flash labels name the option and its value', { timeout: 30_000 }, async () => {
  const app = await openWithPill();
  try {
    await app.page.evaluate(() => {
      window.__SORVANE_PAGE__.features.launchOptionDescriptor = (key) => (key === 'vsync' ? { label: 'VSync' } : null);
    });
    const cases = [
      ['resolution', '2560x1440', 'Saved · Resolution: 2560×1440'],
      ['vsync', true, 'Saved · VSync: On'],
      ['vsync', false, 'Saved · VSync: Off'],
      ['subrenderWorkers', 0, 'Saved · subrenderWorkers: Auto'],
      ['subrenderWorkers', 6, 'Saved · subrenderWorkers: 6'],
      ['streamBudget', null, 'Saved · streamBudget: Default'],
      ['texturePolicy', 'vram', 'Saved · texturePolicy: Vram'],
      ['dlssPreset', 'ultra performance', 'Saved · dlssPreset: Ultra Perf'],
    ];
    for (const [key, value, expected] of cases) {
      await app.page.evaluate(([k, v]) => { window.__SORVANE_PAGE__.setLaunchOption(k, v); }, [key, value]);
      await app.page.waitForFunction(() => window.__SORVANE_PAGE__.save.saveCount === 0);
      assert.equal((await pill(app)).text, expected, `${key} = ${JSON.stringify(value)}`);
    }
    const last = app.callsTo('save_config').at(-1);
    assert.equal(last.args.config.launch.dlssPreset, 'ultra performance');
  } finally {
    await app.close();
  }
});

test('slider moves within 180 ms send one save with the last value', { timeout: 30_000 }, async () => {
  const app = await openWithPill();
  try {
    await app.page.evaluate(() => {
      const P = window.__SORVANE_PAGE__;
      for (const v of ['0.2', '0.3', '0.4', '0.5']) P.setSettingValue('upscaler_sharpening', v, undefined, 180);
    });
    await app.clock.runFor(179);
    assert.equal(app.callsTo('save_settings').length, 0);
    await app.clock.runFor(2);
    const call = await app.waitForCall('save_settings');
    assert.deepEqual(call.args.changes, { upscaler_sharpening: '0.5' });
    await app.page.waitForFunction(() => window.__SORVANE_PAGE__.save.saveCount === 0);
    assert.equal((await pill(app)).text, 'Saved · Upscaler sharpening: 0.5');
    await app.clock.runFor(1000);
    assert.equal(app.callsTo('save_settings').length, 1);

    // An explicit label wins; "default" reads Auto.
    await app.page.evaluate(() => { window.__SORVANE_PAGE__.setSettingValue('upscaler', 'default', 'Upscaler mode'); });
    await app.page.waitForFunction(() => window.__SORVANE_PAGE__.save.saveCount === 0);
    assert.equal((await pill(app)).text, 'Saved · Upscaler mode: Auto');
  } finally {
    await app.close();
  }
});
