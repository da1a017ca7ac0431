// The page state shared by every view, the table of the six views, and the readings derived from the
// state that several views need.

import { initialPathStatus } from './path-fields.js';

// The bundler puts in SORVANE_APP_VERSION, from project(VERSION) in the top CMakeLists.txt; a module
// imported on its own (Node's tests) has none.
export const APP_VERSION_FALLBACK = typeof SORVANE_APP_VERSION === 'string' ? SORVANE_APP_VERSION : '';

// The six views, in tab order; the first one is shown at start.
export const VIEW_TABLE = [
  { id: 'Play', label: 'Play', icon: 'play', extra: null },
  { id: 'Setup', label: 'PC Setup', icon: 'setup', extra: 'badge' },
  { id: 'Settings', label: 'Settings', icon: 'settings', extra: null },
  { id: 'Runtimes', label: 'Runtimes', icon: 'runtimes', extra: 'badge' },
  { id: 'Mods', label: 'Mods', icon: 'mods', extra: null },
  { id: 'Console', label: 'Console', icon: 'console', extra: 'dot' },
];
export const VIEW_IDS = VIEW_TABLE.map((v) => v.id);

export const state = {
  bootstrapReply: null,
  workingConfig: null,
  definitionsByKey: new Map(),
  hardwareInfo: null,
  currentView: 'Play',
  settingsTab: 'graphics',

  // Runs.
  runStatus: null,
  runStarting: false,
  runStopping: false,
  sessionTelemetry: { startedAt: null, fps: null, frameMs: null },

  // Paths.
  ready: false,
  pathStatus: initialPathStatus(),

  // Runtime packages and updates.
  runtimeStatuses: [],
  runtimeStatusesKnown: false,
  installRunning: false,
  latestRuntimeProgress: null,
  updateInstalling: false,
  latestUpdateProgress: null,

  // PC checks.
  pcChecks: [],

  // The one notice line.
  notice: null,

  // Theme drawer.
  paletteOpen: false,

  // Window.
  maximized: false,
  lastUiScale: null,
};

export function runIsActive() {
  return Boolean(state.runStatus && state.runStatus.active);
}

export function appVersion() {
  return (state.bootstrapReply && state.bootstrapReply.appVersion) || '';
}

export function configuredPath(key) {
  const paths = state.workingConfig && state.workingConfig.paths;
  const value = paths ? paths[key] : '';
  return typeof value === 'string' ? value : '';
}

// The reported GPU name, '' when there is none (yet); hardwareReported() tells the two apart.
export function gpuName() {
  const info = state.hardwareInfo;
  return info && typeof info.gpu === 'string' ? info.gpu.trim() : '';
}

export function hardwareReported() {
  return Boolean(state.hardwareInfo);
}
