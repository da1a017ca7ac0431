// The configured paths: their fields, their checked states and the readiness flag.

const PATH_FIELDS = [
  { key: 'gameDir', label: 'Game Folder', help: 'Folder containing game_scarlett_master.exe', ext: null, optional: false },
  { key: 'kelnExe', label: 'SORVANE Core (sorvane.exe)', help: 'Path to sorvane.exe', ext: 'exe', optional: false },
  { key: 'dataDir', label: 'Data Directory', help: 'Saves and settings.ini', ext: null, optional: false },
  { key: 'cacheDir', label: 'Shader Cache Directory', help: 'Compiled shaders and pipeline cache', ext: null, optional: false },
  { key: 'bindings', label: 'Mouse & Keyboard Bindings', help: 'Optional custom bindings.ini file', ext: 'ini', optional: true },
  { key: 'shaderReplace', label: 'Shader Replacements Folder', help: 'Leave blank to use bundled shader-replace/', ext: null, optional: true },
];
const PATH_FIELDS_BY_KEY = new Map(PATH_FIELDS.map((f) => [f.key, f]));
const REQUIRED_PATH_KEYS = ['gameDir', 'kelnExe', 'dataDir', 'cacheDir'];

function initialPathStatus() {
  return {
    gameDir: { state: 'missing', detail: 'Checking…' },
    kelnExe: { state: 'missing', detail: 'Checking…' },
    dataDir: { state: 'missing', detail: 'Checking…' },
    cacheDir: { state: 'missing', detail: 'Checking…' },
    bindings: { state: 'optional', detail: 'Optional' },
    shaderReplace: { state: 'optional', detail: 'Auto' },
  };
}
state.pathStatus = initialPathStatus();

function configuredPath(key) {
  const paths = state.workingConfig && state.workingConfig.paths;
  const value = paths ? paths[key] : '';
  return typeof value === 'string' ? value : '';
}

function pathStateFor(field, value, outcome) {
  if (outcome.status === 'fulfilled') {
    if (field.optional && value === '') {
      return { state: 'optional', detail: field.key === 'shaderReplace' ? 'Auto' : 'Optional' };
    }
    return { state: 'ok', detail: field.optional ? 'Active' : 'Ready' };
  }
  if (value !== '') return { state: 'error', detail: errorText(outcome.reason) || 'Invalid path' };
  return { state: 'missing', detail: 'Not set' };
}

async function refreshPathStatus() {
  const values = PATH_FIELDS.map((f) => configuredPath(f.key));
  const outcomes = await Promise.allSettled(
    PATH_FIELDS.map((f, i) => invoke('check_path', { key: f.key, path: values[i] })));
  if (PATH_FIELDS.some((f, i) => configuredPath(f.key) !== values[i])) return;

  const next = {};
  PATH_FIELDS.forEach((f, i) => {
    next[f.key] = pathStateFor(f, values[i], outcomes[i]);
  });
  state.pathStatus = next;
  const wasReady = state.ready;
  state.ready = REQUIRED_PATH_KEYS.every((key) => next[key].state === 'ok');

  if (state.currentView === 'Play') {
    if (state.ready !== wasReady || !state.ready) renderView();
    else features.renderFactsBar();
  } else if (state.currentView === 'Settings'
    && (state.settingsTab === 'game' || state.settingsTab === 'advanced')) {
    features.renderSettingsTab();
  }
  refreshStatus();
}
