// The Settings view's pure rules: advanced groups, the two sliders, availability, frame-generation
// buttons, search matching and runtime readiness, as tables of cases.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { runtimeReadiness } from '../../../launcher/frontend/src/runtime-readiness.js';
import {
  advancedGroupFor, availabilityFor, frameGenerationButtons, matchesWords, searchWords, slider, sliderValueAt,
} from '../../../launcher/frontend/src/settings-options.js';

test('an untested key goes to the first group whose rule it meets', () => {
  const cases = [
    ['directional_shadow_quality', 'Shadows & Ray Tracing'],
    ['rt_local_shadows', 'Shadows & Ray Tracing'],
    ['bvh_quality', 'Shadows & Ray Tracing'],
    ['world_height_shadow_quality', 'Shadows & Ray Tracing'], // shadow wins over everything later
    ['global_illumination_quality', 'Lighting & Global Illumination'],
    ['alpha_transmission', 'Lighting & Global Illumination'],
    ['lens_flares_screen_res_div_exponent', 'Lighting & Global Illumination'],
    ['volumetrics_raymarch_resolution_unclamped', 'Lighting & Global Illumination'],
    ['water_lighting_quality', 'Water & Reflections'], // water_ is kept out of the lighting group
    ['mirror_quality', 'Water & Reflections'],
    ['ssro_sample_count', 'Water & Reflections'],
    ['vehicle_max_texture_quality', 'World, Vehicles & Peds'], // vehicle_ before the texture rule
    ['ped_max_texture_quality', 'World, Vehicles & Peds'],
    ['tex_lod_scale_hd', 'LOD & Streaming'],
    ['small_cull_threshold', 'LOD & Streaming'],
    ['manual_mip_bias', 'LOD & Streaming'],
    ['imposter_quality', 'LOD & Streaming'],
    ['weapon_max_texture_quality', 'World, Vehicles & Peds'], // weapon_ is kept out of LOD & Streaming
    ['tree_quality', 'World, Vehicles & Peds'],
  ];
  for (const [key, group] of cases) assert.equal(advancedGroupFor(key), group, key);
});

test('slider positions, readouts and fills; positions back to values', () => {
  const cases = [
    ['upscaler_sharpening', 'default', { position: 2, text: 'Auto (0.2)', fill: 20, isDefault: true }],
    ['upscaler_sharpening', 'off', { position: 0, text: 'Off', fill: 0, isDefault: false }],
    ['upscaler_sharpening', '0.5', { position: 5, text: '0.5', fill: 50, isDefault: false }],
    ['upscaler_sharpening', '1', { position: 10, text: '1.0', fill: 100, isDefault: false }],
    ['upscaler_sharpening', '0.55', { position: 0, text: '0.6', fill: 0, isDefault: false }],
    ['gamma', 'default', { position: 15, text: 'Auto (2.40)', fill: 50, isDefault: true }],
    ['gamma', '0', { position: 0, text: '0 · 1.60γ', fill: 0, isDefault: false }],
    ['gamma', '30', { position: 30, text: '30 · 3.20γ', fill: 100, isDefault: false }],
    ['gamma', '45', { position: 30, text: '30 · 3.20γ', fill: 100, isDefault: false }],
    ['gamma', '-3', { position: 0, text: '0 · 1.60γ', fill: 0, isDefault: false }],
    ['gamma', 'bright', { position: 15, text: '15 · 2.40γ', fill: 50, isDefault: false }],
  ];
  for (const [key, value, want] of cases) {
    const got = slider(key, value);
    assert.deepEqual({ position: got.position, text: got.text, fill: got.fill, isDefault: got.isDefault }, want, `${key} ${value}`);
  }
  assert.deepEqual([0, 1, 5, 10, 11].map((p) => sliderValueAt('upscaler_sharpening', p)), ['off', '0.1', '0.5', '1', 'default']);
  assert.deepEqual([0, 15, 30].map((p) => sliderValueAt('gamma', p)), ['0', '15', '30']);
});

test('availability: the first rule that applies decides', () => {
  const values = (v) => (key) => v[key] ?? 'default';
  const cases = [
    ['upscaler_mode', {}, ''],
    ['upscaler_mode', { upscaler: 'off' }, 'Only when Upscaler is enabled.'],
    ['upscaler_sharpening', { upscaler: 'off' }, 'Only when Upscaler is enabled.'],
    ['dlssPreset', { upscaler: 'fsr' }, 'Only when Upscaler is set to DLSS or Auto.'],
    ['ray_reconstruction', { upscaler: 'xess' }, 'Only when Upscaler is set to DLSS or Auto.'],
    ['dlssInt8', { upscaler: 'dlss' }, ''],
    ['upscaler_sharpener', { upscaler: 'off', upscaler_sharpening: 'off' }, 'Only when Upscaler is set to DLSS or Auto (FSR/XeSS handle sharpening).'],
    ['upscaler_sharpener', { upscaler_sharpening: 'off' }, 'Turn on Upscaler Sharpening above to choose RCAS or CAS.'],
    ['frame_generator', {}, 'Turn on Frame Generation above to choose DLSS, FSR, or XeSS.'],
    ['frame_generator', { frame_generation: 'off' }, 'Turn on Frame Generation above to choose DLSS, FSR, or XeSS.'],
    ['frame_generator', { frame_generation: '2x' }, ''],
    ['useMfgUnlocker', { frame_generation: 'off', frame_generator: 'fsr' }, 'Turn on Frame Generation above to use MFG-Unlocker.'],
    ['useMfgUnlocker', { frame_generation: '3x', frame_generator: 'xess' }, 'Only used with DLSS Frame Generation.'],
    ['useMfgUnlocker', { frame_generation: '3x' }, ''],
    ['reflex', { upscaler: 'off' }, ''],
  ];
  for (const [key, v, hint] of cases) {
    assert.deepEqual(availabilityFor(key, values(v)), { disabled: hint !== '', hint }, `${key} ${JSON.stringify(v)}`);
  }
});

test('frame generation buttons per generator and GPU', () => {
  const fsr = 'FSR Frame Generation supports 2× only.';
  const xess = 'Intel XeSS Frame Generation runs at 2× on NVIDIA/AMD GPUs (3×/4× require Intel Arc).';
  const cases = [
    ['default', false, ''], ['dlss', false, ''], ['fsr', true, fsr], ['fsr', false, fsr], ['xess', false, xess],
    ['xess', true, ''],
  ];
  for (const [generator, intel, reason] of cases) {
    const buttons = frameGenerationButtons(generator, intel);
    assert.deepEqual(buttons.map((b) => b.label), ['Off', '2×', '3×', '4×']);
    assert.deepEqual(buttons.map((b) => Boolean(b.disabled)), [false, false, reason !== '', reason !== ''], generator);
    assert.deepEqual(buttons.map((b) => b.title || ''), ['', '', reason, reason], generator);
  }
});

test('search words and matching', () => {
  assert.deepEqual(searchWords('  Water   REFLECTION\t'), ['water', 'reflection']);
  assert.deepEqual(searchWords('   '), []);
  const parts = ['untested engine graphics', 'Water & Reflections', 'water_reflection_ssr', 'Water screen-space reflection', 'off', 'on'];
  assert.equal(matchesWords([], parts), true);
  assert.equal(matchesWords(['reflection', 'water'], parts), true);
  assert.equal(matchesWords(['reflection', 'mirror'], parts), false);
  assert.equal(matchesWords(['ssr'], parts), true);
});

test('runtime readiness from the status list', () => {
  assert.deepEqual(runtimeReadiness([], true), { checked: false });
  assert.deepEqual(runtimeReadiness([{ id: 'dlss', status: 'Verified' }], false), { checked: false });
  const list = [
    { id: 'dlss', status: 'Verified' }, { id: 'streamline', status: 'Missing' }, { id: 'mfg', status: 'Installed' },
  ];
  assert.deepEqual(runtimeReadiness(list, true), { checked: true, dlss: true, streamline: false, mfg: true, missing: ['streamline'] });
  assert.deepEqual(runtimeReadiness([{ id: 'xess', status: 'Missing' }], true).missing, ['dlss', 'streamline', 'mfg']);
});
