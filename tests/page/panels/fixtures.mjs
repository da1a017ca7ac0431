// Shared data of the PC Setup, Runtimes and Mods view tests: a ready launcher whose checks, saves,
// profile, package and mod commands answer from small records the test can change.

import { noticeText, openReady, readyConfig } from '../shell/fixtures.mjs';

export { noticeText, readyConfig };

export const GIB = 1024 ** 3;

export const CATALOG = [
  ['agility', 'Agility SDK 1.618', ''], ['sdl', 'SDL3 3.4.20', ''], ['dlss', 'NVIDIA DLSS 310.5', 'dlss'],
  ['dlss-rr', 'DLSS Ray Reconstruction', 'dlss'], ['dlss-int8', 'DLSS INT8 Accelerator', 'dlss'],
  ['fsr', 'AMD FSR 4', 'fsr'], ['xess', 'Intel XeSS 3.0.2', 'xess'], ['streamline', 'NVIDIA Streamline', 'streamline'],
  ['mfg', 'MFG-Unlocker 1.7.3', 'mfg'],
];

// The nine statuses, every package Verified unless `states` says otherwise ({ id: 'Missing' | 'Installed' }).
export function statuses(states = {}) {
  return CATALOG.map(([id, title, folder]) => {
    const status = states[id] ?? 'Verified';
    return {
      id, title, detail: `${title} files`, folder, status,
      missing: status === 'Missing' ? [`${id}.dll`] : [],
      mismatched: status === 'Installed' ? [`${id}.dll`] : [],
    };
  });
}

export function modEntry(name, { enabled = true, position = null, size = 2048 } = {}) {
  return {
    name, path: `/games/sorvane/mods/${enabled ? '' : 'disabled/'}${name}`, kind: name.split('.').pop().toLowerCase(),
    size, enabled, position: enabled ? position : null,
  };
}

export function modList(mods = [], extra = {}) {
  return { dir: '/games/sorvane/mods', allOff: false, envOff: false, gameFolder: null, mods, ...extra };
}

export const notFoundProfile = {
  found: false, autoDetected: false, sourceDir: '/home/player/.config/app.vessik.dravik', dataDir: '', sameAsCurrent: false,
  saveSlots: 0, saveFiles: 0, saveBytes: 0, hasSettingsIni: false, hasBindingsIni: false, bindingsPath: null,
  hasLauncherConfig: false, detectedGameDir: null, detectedCacheDir: null, detectedOptionsSummary: '',
};

export function foundProfile(overrides = {}) {
  return {
    ...notFoundProfile, found: true, autoDetected: true, dataDir: '/home/player/.config/app.vessik.dravik/data',
    saveSlots: 2, saveFiles: 3, saveBytes: 3 * 1024 * 1024, hasSettingsIni: true, hasBindingsIni: true,
    hasLauncherConfig: true, detectedOptionsSummary: 'Series S · 4096 MB stream budget', ...overrides,
  };
}

export function panelHandlers(extra = {}) {
  return {
    pc_checks: () => [],
    find_saves: () => [],
    inspect_dravik_profile: () => notFoundProfile,
    runtime_status: () => statuses(),
    list_mods: () => modList(),
    ...extra,
  };
}

// Opens a ready page (setup seen) and, with `view`, switches to it and waits until it has settled.
export async function openPanels({ view = null, handlers = {}, ...rest } = {}) {
  const app = await openReady({ handlers: panelHandlers(handlers), ...rest });
  await app.settled();
  if (view) {
    await app.page.click(`#tab-${view}`);
    await app.settled();
  }
  return app;
}

export function texts(app, selector) {
  return app.page.locator(selector).allTextContents();
}

export function pageState(app, fn) {
  return app.page.evaluate(fn);
}
