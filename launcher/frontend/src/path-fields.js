// The configured paths: their fields and how a path check's outcome becomes the state a field shows.
// Pure: the unit tests import this module directly.

import { errorText } from './format.js';

export const PATH_FIELDS = [
  { key: 'gameDir', label: 'Game Folder', help: 'Folder containing game_scarlett_master.exe', ext: null, optional: false },
  { key: 'kelnExe', label: 'SORVANE Core (sorvane.exe)', help: 'Path to sorvane.exe', ext: 'exe', optional: false },
  { key: 'dataDir', label: 'Data Directory', help: 'Saves and settings.ini', ext: null, optional: false },
  { key: 'cacheDir', label: 'Shader Cache Directory', help: 'Compiled shaders and pipeline cache', ext: null, optional: false },
  { key: 'bindings', label: 'Mouse & Keyboard Bindings', help: 'Optional custom bindings.ini file', ext: 'ini', optional: true },
  { key: 'shaderReplace', label: 'Shader Replacements Folder', help: 'Leave blank to use bundled shader-replace/', ext: null, optional: true },
];
export const PATH_FIELDS_BY_KEY = new Map(PATH_FIELDS.map((f) => [f.key, f]));
export const REQUIRED_PATH_KEYS = ['gameDir', 'kelnExe', 'dataDir', 'cacheDir'];

export function initialPathStatus() {
  return {
    gameDir: { state: 'missing', detail: 'Checking…' },
    kelnExe: { state: 'missing', detail: 'Checking…' },
    dataDir: { state: 'missing', detail: 'Checking…' },
    cacheDir: { state: 'missing', detail: 'Checking…' },
    bindings: { state: 'optional', detail: 'Optional' },
    shaderReplace: { state: 'optional', detail: 'Auto' },
  };
}

// outcome: a settled check_path call ({status: 'fulfilled'} or {status: 'rejected', reason}).
export function pathStateFor(field, value, outcome) {
  if (outcome.status === 'fulfilled') {
    if (field.optional && value === '') {
      return { state: 'optional', detail: field.key === 'shaderReplace' ? 'Auto' : 'Optional' };
    }
    return { state: 'ok', detail: field.optional ? 'Active' : 'Ready' };
  }
  if (value !== '') return { state: 'error', detail: errorText(outcome.reason) || 'Invalid path' };
  return { state: 'missing', detail: 'Not set' };
}

// The custom frame-generation unlocker DLL, a launch option edited like the paths.
export const MFG_FIELD = {
  key: 'mfgUnlocker', label: 'Custom MFG-Unlocker DLL', help: 'Auto · uses built-in mfg/MFGUnlocker.dll', ext: 'dll',
  optional: true, pickTitle: 'Select MFG-Unlocker DLL', savedLabel: 'Custom MFG DLL',
};

// The field of a Paths key or of mfgUnlocker, or null.
export function editableField(key) {
  return key === MFG_FIELD.key ? MFG_FIELD : PATH_FIELDS_BY_KEY.get(key) || null;
}

// The options of the native open dialog that picks a field's value: a file of the field's extension, or a
// folder; it starts at the current value when there is one.
export function pickDialogOptions(field, current) {
  const options = {
    title: field.pickTitle || `Select ${field.label}`,
    directory: !field.ext,
    multiple: false,
  };
  if (current) options.defaultPath = current;
  if (field.ext) options.filters = [{ name: `${field.ext.toUpperCase()} files`, extensions: [field.ext] }];
  return options;
}

// The one path a dialog answered, or '' when it was cancelled.
export function chosenPath(answer) {
  const first = Array.isArray(answer) ? answer[0] : answer;
  return typeof first === 'string' ? first : '';
}
