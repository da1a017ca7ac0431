// The upscaling tab: availability of its rows, the recommended-setup callout and its preset per GPU,
// the missing-runtime callouts and the MFG-Unlocker texts once runtime statuses are known.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { idle, openSettings, rows, settingsConfig } from './fixtures.mjs';

function statuses(missing) {
  const ids = ['agility', 'sdl', 'dlss', 'dlss-rr', 'dlss-int8', 'fsr', 'xess', 'streamline', 'mfg'];
  return ids.map((id) => ({ id, title: id, detail: '', folder: '', status: missing.includes(id) ? 'Missing' : 'Verified', missing: [], mismatched: [] }));
}

// Puts a runtime status list in place as the Runtimes view would, and re-renders the tab.
async function setStatuses(app, list) {
  await app.page.evaluate((l) => {
    const P = window.__SORVANE_PAGE__;
    P.state.runtimeStatuses = l;
    P.state.runtimeStatusesKnown = true;
    P.features.renderSettingsTab();
  }, list);
}

function callouts(app) {
  return app.page.$$eval('.settings-callout', (c) => c.map((x) => ({
    text: x.querySelector('.callout-text').textContent,
    buttons: [...x.querySelectorAll('button')].map((b) => `${b.textContent}${b.classList.contains('primary') ? ' [primary]' : ''}${b.disabled ? ' [disabled]' : ''}`),
  })));
}

test('rows are dimmed with their hint while the upscaler or frame generation rules them out', { timeout: 60_000 }, async () => {
  const app = await openSettings({ tab: 'upscaling', ini: { upscaler: 'off', upscaler_sharpening: 'off' } });
  try {
    const cases = [
      // settings.ini values, then the rows expected dimmed with their description
      [{ upscaler: 'off' }, {
        upscaler_mode: 'Only when Upscaler is enabled.',
        upscaler_sharpening: 'Only when Upscaler is enabled.',
        dlssPreset: 'Only when Upscaler is set to DLSS or Auto.',
        ray_reconstruction: 'Only when Upscaler is set to DLSS or Auto.',
        dlssInt8: 'Only when Upscaler is set to DLSS or Auto.',
        upscaler_sharpener: 'Only when Upscaler is set to DLSS or Auto (FSR/XeSS handle sharpening).',
        frame_generator: 'Turn on Frame Generation above to choose DLSS, FSR, or XeSS.',
        useMfgUnlocker: 'Turn on Frame Generation above to use MFG-Unlocker.',
      }],
      [{ upscaler: 'dlss', frame_generation: '2x', frame_generator: 'fsr' }, {
        upscaler_sharpener: 'Turn on Upscaler Sharpening above to choose RCAS or CAS.',
        useMfgUnlocker: 'Only used with DLSS Frame Generation.',
      }],
      [{ upscaler_sharpening: '0.5', frame_generator: 'dlss' }, {}],
    ];
    for (const [values, dimmed] of cases) {
      for (const [key, value] of Object.entries(values)) {
        await app.page.evaluate(([k, v]) => window.__SORVANE_PAGE__.setSettingValue(k, v), [key, value]);
      }
      await idle(app);
      await app.page.evaluate(() => window.__SORVANE_PAGE__.features.renderSettingsTab());
      const shown = Object.fromEntries((await rows(app)).filter((r) => r.dimmed).map((r) => [r.key, r.desc]));
      assert.deepEqual(shown, dimmed, JSON.stringify(values));
      for (const key of Object.keys(dimmed)) {
        const disabled = await app.page.$$eval(`[data-row-key="${key}"] .setting-control :is(button, select, input)`,
          (els) => els.every((e) => e.disabled));
        assert.equal(disabled, true, `${key}: its control and revert button are disabled`);
      }
    }
    const texts = Object.fromEntries((await rows(app)).map((r) => [r.key, r.desc]));
    assert.equal(texts.upscaler, 'Render at a lower internal resolution and reconstruct cleanly with DLSS, FSR, or XeSS.');
    assert.equal(texts.useMfgUnlocker, 'Automatically unlocks native Streamline DLSS Frame Generation (2×–4×) on GeForce RTX 20/30/40 GPUs.');
  } finally {
    await app.close();
  }
});

test('recommended setup per GPU and the preset it applies', { timeout: 60_000 }, async () => {
  const cases = [
    {
      gpu: 'AMD Radeon RX 7800 XT',
      text: 'Recommended Setup: Enable FSR Quality and FSR 2× Frame Generation for smooth 60+ FPS on AMD and Intel GPUs.',
      button: 'Apply FSR 2× Setup',
      changes: { upscaler: 'fsr', upscaler_mode: 'quality', frame_generation: '2x', frame_generator: 'fsr' },
      configSaves: 0, flash: 'Saved · FSR Quality + FSR FG 2×',
    },
    {
      gpu: 'NVIDIA GeForce RTX 3070',
      text: 'Native DLSS Frame Gen (RTX 20/30/40/50): Built-in MFG-Unlocker v1.7.3 unlocks NVIDIA Streamline DLSS Frame Generation (2×–4×) + Reflex with far cleaner image quality than FSR Frame Gen.',
      button: 'Apply Best RTX Setup',
      changes: { upscaler: 'dlss', upscaler_mode: 'quality', frame_generation: '2x', frame_generator: 'dlss', reflex: 'on' },
      configSaves: 1, flash: 'Saved · DLSS Quality + DLSS FG 2× + Reflex',
    },
  ];
  for (const c of cases) {
    const app = await openSettings({ tab: 'upscaling', gpu: c.gpu, config: settingsConfig({ launch: { useMfgUnlocker: false } }) });
    try {
      assert.deepEqual(await callouts(app), [{ text: c.text, buttons: [`${c.button} [primary]`] }], c.gpu);
      await app.page.click(`.settings-callout button:text("${c.button}")`);
      await idle(app);
      assert.deepEqual(app.callsTo('save_settings').map((s) => s.args.changes), [c.changes], c.gpu);
      assert.equal(app.callsTo('save_config').length, c.configSaves, c.gpu);
      if (c.configSaves) assert.equal(app.callsTo('save_config')[0].args.config.launch.useMfgUnlocker, true);
      assert.equal(await app.page.textContent('#settings-sync-pill'), c.flash, c.gpu);
      const pressed = await app.page.$$eval('[data-seg-key="frame_generation"][aria-pressed="true"]', (b) => b.map((x) => x.textContent));
      assert.deepEqual(pressed, ['2×'], `${c.gpu}: the tab shows the preset`);
    } finally {
      await app.close();
    }
  }
});

test('runtime statuses: install offers, missing-runtime callouts and the MFG-Unlocker texts', { timeout: 60_000 }, async () => {
  const app = await openSettings({ tab: 'upscaling', config: settingsConfig({ launch: { dlssInt8: 'auto-precision' } }) });
  try {
    const base = 'Native DLSS Frame Gen (RTX 20/30/40/50): Built-in MFG-Unlocker v1.7.3 unlocks NVIDIA Streamline DLSS Frame Generation (2×–4×) + Reflex with far cleaner image quality than FSR Frame Gen.';
    const mfgRow = async () => (await rows(app)).find((r) => r.key === 'useMfgUnlocker').desc;
    await app.page.click('[data-seg-key="frame_generation"][data-seg-value="2x"]');
    await idle(app);

    await setStatuses(app, statuses(['streamline', 'dlss-int8']));
    assert.deepEqual(await callouts(app), [
      { text: base, buttons: ['Install DLSS FG + MFG [primary]', 'Apply Best RTX Setup'] },
      { text: 'Install the DLSS INT8 Accelerator runtime to use this setting.', buttons: ['Install DLSS INT8 Accelerator [primary]'] },
    ]);
    assert.equal(await mfgRow(), 'Requires NVIDIA Streamline + MFG-Unlocker runtimes to unlock DLSS Frame Gen on RTX 20/30/40.');
    assert.equal(await app.page.isVisible('[data-row-key="useMfgUnlocker"] button[data-action="install-dlss-fg"]'), true);

    // XeSS in use, Ray Reconstruction on: their callouts too; the INT8 one goes with the upscaler
    // (dlssInt8 is not available with XeSS) and comes back with DLSS.
    await app.page.click('[data-seg-key="ray_reconstruction"][data-seg-value="on"]');
    await app.page.click('[data-seg-key="upscaler"][data-seg-value="xess"]');
    await idle(app);
    await setStatuses(app, statuses(['xess', 'dlss-rr', 'dlss-int8']));
    assert.deepEqual((await callouts(app)).slice(1).map((c) => c.buttons[0]), ['Install Intel XeSS 3.0.2 [primary]']);
    await app.page.click('[data-seg-key="upscaler"][data-seg-value="dlss"]');
    await idle(app);
    assert.deepEqual((await callouts(app)).slice(1).map((c) => c.text), [
      'Install the DLSS Ray Reconstruction runtime to use this setting.',
      'Install the DLSS INT8 Accelerator runtime to use this setting.',
    ]);
    assert.equal(await app.page.getAttribute('[data-runtime="dlss-rr"]', 'data-unavailable'), 'false');

    // During a run the install buttons are disabled.
    await app.emit('process-status', { kind: 'play', active: true, message: 'Game running', failed: false });
    assert.equal(await app.page.isDisabled('[data-runtime="dlss-rr"]'), true);
    await app.emit('process-status', { kind: 'play', active: false, message: 'Play finished', failed: false });

    // Everything present: no install offers, the verified text.
    await setStatuses(app, statuses([]));
    assert.deepEqual(await callouts(app), [{ text: base, buttons: ['Apply Best RTX Setup [primary]'] }]);
    assert.equal(await mfgRow(), 'MFG-Unlocker v1.7.3 verified — unlocks native DLSS Frame Gen (2×–4×) on RTX 20/30/40.');
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('async compute reads inactive above 5 subrender workers', { timeout: 60_000 }, async () => {
  const app = await openSettings({ tab: 'advanced' });
  try {
    const desc = async () => (await rows(app)).find((r) => r.key === 'asyncCompute').desc;
    assert.equal(await desc(), 'Use a dedicated compute queue when the game submits async work. Choose Auto or 5 recording workers to allow it.');
    await app.page.selectOption('#option-subrenderWorkers', '6');
    await idle(app);
    assert.equal(app.callsTo('save_config').at(-1).args.config.launch.subrenderWorkers, 6);
    assert.equal(await desc(), 'Inactive with the selected worker count. Select Auto or 5 in Subrender Workers to enable game async compute.');
    assert.equal(await app.page.textContent('#settings-sync-pill'), 'Saved · Subrender Workers: 6');
    await app.page.selectOption('#option-subrenderWorkers', '0');
    await idle(app);
    assert.equal(app.callsTo('save_config').at(-1).args.config.launch.subrenderWorkers, 0);
    assert.equal(await app.page.textContent('#settings-sync-pill'), 'Saved · Subrender Workers: Auto');
  } finally {
    await app.close();
  }
});
