// The Settings view over the launcher's real option table: the tabs and their rows, the controls each
// option gets, the values they show, and the modified and revert marks.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { idle, openSettings, realBootstrap, rows, segments, settingsConfig } from './fixtures.mjs';

const GRAPHICS = ['console', 'display_mode', 'hdr', 'resolution', 'ultrawide', 'allowTearing', 'vsync', 'frame_rate',
  'texture_detail', 'gamma', 'perfOverlay', 'motion_blur', 'depth_of_field', 'vignette', 'aim_vignette', 'dark_edges',
  'heat_haze', 'draw_scale', 'crowd_density', 'traffic_density'];
const UPSCALING = ['upscaler', 'upscaler_mode', 'dlssPreset', 'ray_reconstruction', 'dlssInt8', 'upscaler_sharpening',
  'upscaler_sharpener', 'frame_generation', 'frame_generator', 'useMfgUnlocker', 'reflex'];
const ENGINE = ['asyncCompute', 'lazyPipelines', 'subrenderWorkers', 'mipBias', 'streamBudget', 'cardBudget', 'keptMipsMb',
  'texturePolicy', 'quadPrewarm', 'rainBarriers', 'dstorageCacheGb', 'scaling_mode', 'taa', 'motion_blur_limit',
  'motion_blur_scale', 'sync_interval'];

test('each tab shows its rows in order, built from the option table', { timeout: 60_000 }, async () => {
  const app = await openSettings();
  try {
    const tabs = await app.page.$$eval('[data-settings-tab]', (b) => b.map((x) => [x.textContent, x.getAttribute('aria-selected')]));
    assert.deepEqual(tabs, [['Graphics', 'true'], ['Upscaling & Frame Gen', 'false'], ['Keybinds', 'false'],
      ['Game & Paths', 'false'], ['Advanced', 'false']]);
    assert.deepEqual((await rows(app)).map((r) => r.key), GRAPHICS);
    const titles = await app.page.$$eval('#settings-content .settings-section-title', (t) => t.map((x) => x.textContent));
    assert.deepEqual(titles, ['Post-Processing & Screen Effects', 'World & Performance']);

    await app.page.click('#settings-tab-upscaling');
    assert.deepEqual((await rows(app)).map((r) => r.key), UPSCALING);
    await app.page.click('#settings-tab-game');
    // The game options, then the panels mounted on this tab (their own rows keyed by path; the theme and
    // action rows carry none).
    assert.deepEqual((await rows(app)).map((r) => r.key).filter(Boolean),
      ['skipIntro', 'weatherFix', 'gameDir', 'kelnExe', 'dataDir', 'cacheDir', 'bindings']);
    assert.equal(await app.page.isHidden('#reset-tab-btn'), true, 'no Reset tab on Game & Paths');

    await app.page.click('#settings-tab-advanced');
    assert.equal(await app.page.isVisible('#reset-tab-btn'), true);
    const untested = realBootstrap().definitions.filter((d) => d.advanced).map((d) => d.key);
    const shown = (await rows(app)).map((r) => r.key);
    assert.deepEqual(shown.slice(0, ENGINE.length), ENGINE);
    assert.deepEqual(shown.slice(ENGINE.length, ENGINE.length + 2), ['mfgUnlocker', 'shaderReplace'], 'the Overrides section');
    assert.deepEqual(new Set(shown.slice(ENGINE.length + 2)), new Set(untested));
    assert.equal(await app.page.textContent('#advanced-disclosure .settings-section-sub'),
      `${untested.length} raw engine settings · host effect untested`);
    const groups = await app.page.$$eval('.advanced-group-title', (t) => t.map((x) => x.textContent.split(' · ')[0]));
    assert.deepEqual(groups, ['Shadows & Ray Tracing', 'Lighting & Global Illumination', 'Water & Reflections',
      'LOD & Streaming', 'World, Vehicles & Peds']);
    assert.equal(await app.page.isVisible('.advanced-group'), false, 'the disclosure starts closed');

    // The current tab survives a trip to another view.
    await app.page.click('#tab-Play');
    await app.page.click('#tab-Settings');
    assert.equal(await app.page.getAttribute('#settings-tab-advanced', 'aria-selected'), 'true');
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('controls: segmented tables, Auto/Off/On, selects with Auto (<default>), launch options', { timeout: 60_000 }, async () => {
  const app = await openSettings({
    ini: { display_mode: 'borderless', vignette: 'off', draw_scale: '100%', texture_detail: '1 level down' },
    config: settingsConfig({ launch: { console: 'series-x', vsync: true, resolution: '1920x1080' } }),
  });
  try {
    const pressed = async (key) => (await segments(app, key)).filter((b) => b.pressed).map((b) => b.label);
    assert.deepEqual((await segments(app, 'display_mode')).map((b) => b.label), ['Borderless', 'Windowed']);
    assert.deepEqual(await pressed('display_mode'), ['Borderless'], 'a stored borderless lights Borderless');
    assert.deepEqual(await pressed('hdr'), ['Off'], 'default lights Off');
    assert.deepEqual(await pressed('texture_detail'), ['−1 Level']);
    assert.deepEqual((await segments(app, 'vignette')).map((b) => b.label), ['Auto', 'Off', 'On']);
    assert.deepEqual(await pressed('vignette'), ['Off']);
    assert.deepEqual(await pressed('console'), ['Series X']);
    assert.deepEqual(await pressed('frame_rate'), ['Auto']);

    const options = (id) => app.page.$$eval(`#${id} option`, (o) => o.map((x) => [x.value, x.textContent, x.selected]));
    const drawScale = await options('setting-draw_scale');
    assert.deepEqual(drawScale[0], ['default', 'Auto (150%)', false]);
    assert.deepEqual(drawScale.find((o) => o[2]), ['100%', '100%', true]);
    const resolution = await options('option-resolution');
    assert.deepEqual(resolution[0], ['default', 'Auto (Desktop)', false]);
    assert.deepEqual(resolution.find((o) => o[2]), ['1920x1080', '1920×1080', true]);
    assert.equal(await app.page.isChecked('#option-vsync'), true);

    const marks = Object.fromEntries((await rows(app)).map((r) => [r.key, r.modified]));
    assert.deepEqual(
      ['display_mode', 'hdr', 'vignette', 'draw_scale', 'console', 'vsync', 'resolution', 'allowTearing'].map((k) => marks[k]),
      [true, false, true, true, true, true, true, false]);
    assert.equal(await app.page.getAttribute('[data-row-key="vsync"] .revert-btn', 'title'), 'Reset VSync');
    assert.equal(await app.page.getAttribute('[data-row-key="vsync"] .modified-dot', 'title'), 'Modified from default');

    // A click on a segmented button saves the one change and keeps the focus on the pressed button.
    await app.page.click('[data-seg-key="hdr"][data-seg-value="on"]');
    await idle(app);
    assert.deepEqual(app.callsTo('save_settings').at(-1).args.changes, { hdr: 'on' });
    assert.deepEqual(await pressed('hdr'), ['On']);
    assert.equal(await app.page.evaluate(() => document.activeElement.dataset.segValue), 'on');

    // A select saves its value; revert goes back to default.
    await app.page.selectOption('#setting-crowd_density', '50%');
    await idle(app);
    assert.deepEqual(app.callsTo('save_settings').at(-1).args.changes, { crowd_density: '50%' });
    await app.page.click('[data-row-key="crowd_density"] .revert-btn');
    await idle(app);
    assert.deepEqual(app.callsTo('save_settings').at(-1).args.changes, { crowd_density: 'default' });
    assert.equal(app.ini.crowd_density, undefined);

    // Launch options: a switch, a select and revert to the default launch options.
    await app.page.click('[data-row-key="vsync"] .revert-btn');
    await idle(app);
    assert.equal(app.callsTo('save_config').at(-1).args.config.launch.vsync, false);
    await app.page.selectOption('#option-resolution', '2560x1440');
    await idle(app);
    assert.equal(app.callsTo('save_config').at(-1).args.config.launch.resolution, '2560x1440');
    await app.page.click('[data-row-key="resolution"] .revert-btn');
    await idle(app);
    assert.equal(app.callsTo('save_config').at(-1).args.config.launch.resolution, 'default');
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});
