// Shared data of the shell tests: a bootstrap reply and a back end that accepts every path.

import { openPage } from '../lib/harness.mjs';

export const configPath = '/home/player/.config/app.sorvane.launcher/launcher-config.json';

export function readyConfig(overrides = {}) {
  return {
    paths: {
      gameDir: '/games/gta6',
      kelnExe: '/games/sorvane/sorvane.exe',
      dataDir: '/games/data',
      cacheDir: '/games/cache',
      bindings: '',
      shaderReplace: '',
      ...(overrides.paths ?? {}),
    },
    launch: { console: 'series-x', resolution: null, subrenderWorkers: 0, perfOverlay: false, ...(overrides.launch ?? {}) },
    theme: { preset: 'sunset', colors: {}, ...(overrides.theme ?? {}) },
  };
}

export const definitions = [
  { key: 'upscaler', label: 'Upscaler', description: '', choices: ['off', 'dlss', 'fsr', 'xess'], defaultDetail: null, advanced: false, launchOnly: false },
  { key: 'upscaler_mode', label: 'Upscaler Mode', description: '', choices: ['native', 'quality', 'balanced'], defaultDetail: null, advanced: false, launchOnly: false },
  { key: 'upscaler_sharpening', label: 'Upscaler sharpening', description: '', choices: ['off', '0.5', '1'], defaultDetail: null, advanced: false, launchOnly: false },
  { key: 'frame_generation', label: 'Frame Generation', description: '', choices: ['off', '2x', '3x', '4x'], defaultDetail: null, advanced: false, launchOnly: false },
  { key: 'frame_generator', label: 'Frame Generator', description: '', choices: ['dlss', 'fsr', 'xess'], defaultDetail: null, advanced: false, launchOnly: false },
];

export function bootstrapReply(config = readyConfig(), notice = null) {
  return { appVersion: '0.3.0-pre', config, configPath, defaultLaunch: readyConfig().launch, definitions, notice };
}

// load_settings and save_settings over one settings.ini held in memory.
export function settingsIni(initial = {}) {
  const ini = { ...initial };
  return {
    ini,
    load_settings: () => ({ ...ini }),
    save_settings: ({ changes }) => {
      for (const [k, v] of Object.entries(changes)) {
        if (v === 'default') delete ini[k];
        else ini[k] = v;
      }
      return { ...ini };
    },
  };
}

// Handlers of a launcher whose paths all pass and whose settings.ini starts empty.
export function readyHandlers(config = readyConfig(), extra = {}) {
  const { load_settings: loadSettings, save_settings: saveSettings } = settingsIni();
  return {
    bootstrap: () => bootstrapReply(config),
    check_path: ({ key, path }) => {
      if (path === '' && !['bindings', 'shaderReplace', 'mfgUnlocker'].includes(key)) throw 'Choose an absolute path';
      return null;
    },
    load_settings: loadSettings,
    save_settings: saveSettings,
    save_config: () => null,
    hardware_info: () => ({ gpu: 'NVIDIA GeForce RTX 4070', vramBytes: 12 * 1024 ** 3, logicalCores: 16, os: 'Linux' }),
    load_bindings: () => ({ bindings: {}, path: '', exists: false }),
    // The PC checks that every start but the first runs in the background: nothing to report.
    pc_checks: () => [],
    find_saves: () => [],
    inspect_dravik_profile: () => ({ found: false, autoDetected: true, sourceDir: '', sameAsCurrent: false, saveFiles: 0 }),
    ...extra,
  };
}

// Opens the page on a ready launcher and waits until the first start-up steps have run.
export async function openReady({ config = readyConfig(), handlers = {}, storage = { 'sorvane.setupSeen': '1' }, ...rest } = {}) {
  const app = await openPage({ handlers: readyHandlers(config, handlers), storage, ...rest });
  await app.waitForCall('hardware_info');
  await app.page.waitForFunction(() => window.__SORVANE_PAGE__ && window.__SORVANE_PAGE__.state.ready !== undefined);
  return app;
}

export async function text(app, selector) {
  return (await app.page.locator(selector).textContent()) ?? '';
}

// The notice's text, "" while there is none.
export function noticeText(app) {
  return app.page.evaluate(() => {
    const el = document.querySelector('#notice:not([hidden]) .notice-text');
    return el ? el.textContent : '';
  });
}
