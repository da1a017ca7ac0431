// ---------------------------------------------------------------------------
// Page state shared by every view, and the extension points the views fill.
//
// All page files are joined into one module in file-name order, so a later file
// can read and extend what is declared here. A view file registers itself with
//   views.<Id> = { render(): markup, afterRender?(), onShow?() }
// replaces a placeholder of `features` (features.runPcChecks = runPcChecks, ...),
// registers its actions with actions['<name>'] = (button) => ..., and its
// data-attribute handlers with clickRoutes / changeRoutes / inputRoutes
// (clickRoutes['data-pick'] = (button, event) => ...). A handler may return a promise;
// a failure, thrown or rejected, shows its error text in the notice line.
// ---------------------------------------------------------------------------

const APP_VERSION_FALLBACK = '0.3.0-pre';

// The six views, in tab order; the first one is shown at start.
const VIEW_TABLE = [
  { id: 'Play', label: 'Play', icon: 'play', extra: null },
  { id: 'Setup', label: 'PC Setup', icon: 'setup', extra: 'badge' },
  { id: 'Settings', label: 'Settings', icon: 'settings', extra: null },
  { id: 'Runtimes', label: 'Runtimes', icon: 'runtimes', extra: 'badge' },
  { id: 'Mods', label: 'Mods', icon: 'mods', extra: null },
  { id: 'Console', label: 'Console', icon: 'console', extra: 'dot' },
];
const VIEW_IDS = VIEW_TABLE.map((v) => v.id);

const state = {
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
  pathStatus: null, // filled by initialPathStatus() below the path table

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

// Views. Each entry: render() gives the pane's markup; afterRender() runs after the
// markup is in place; onShow() runs when switchView makes the view current.
const views = {};
for (const view of VIEW_TABLE) {
  views[view.id] = { render: () => '' };
}

// Operations other views provide. Until a view lands its entry does nothing.
const noop = () => {};
const asyncNoop = async () => {};
const features = {
  // Play view and runs
  resetTelemetry: () => { // (kind); the Play view adds its own counters
    state.sessionTelemetry = { startedAt: Date.now(), fps: null, frameMs: null };
  },
  crashNotice: null, // (message) => {text, actions}
  onProcessLog: noop, // (lines)
  refreshLivePanel: noop,
  refreshShaderDrawer: noop,
  renderQuickSettings: noop,
  renderFactsBar: noop,
  // Console
  refreshConsoleMeta: noop,
  logCount: () => 0,
  // Settings
  renderSettingsTab: noop,
  focusSettingsSearch: noop,
  launchOptionDescriptor: () => null, // (key) => {label, ...}
  onDisclosureToggle: noop, // (details element)
  onSettingSearch: noop, // (input element, event): the settings search box, routed by its id
  // Paths and theme drawer
  setPaletteOpen: noop, // (open); keeps state.paletteOpen, which Escape reads
  refreshThemeIndicators: noop,
  // Key bindings
  loadBindings: asyncNoop,
  keyCaptureActive: () => false,
  handleCaptureEvent: () => false, // (event) => consumed
  endKeyCapture: noop,
  // PC Setup
  runPcChecks: asyncNoop,
  // Runtimes and Mods
  refreshRuntimeStatus: asyncNoop, // ({ showErrors })
  refreshRuntimeProgressRows: noop,
  onModsShown: asyncNoop,
  // Updates
  redrawUpdate: noop,
  checkForUpdate: asyncNoop, // (manual)
};

// Actions by name (dispatchAction). Every name the page knows is listed; the ones whose
// views are not here yet do nothing.
const ACTION_NAMES = [
  'dismiss-notice', 'notice-open-setup', 'notice-open-graphics', 'rail-status',
  'win-min', 'win-max', 'win-close', 'open-link',
  'topbar-launch', 'stop-process', 'install-dlss-fg',
  'toggle-autoscroll', 'jump-latest', 'copy-logs', 'clear-logs', 'open-logs',
  'check-update', 'install-update', 'dismiss-update',
  'apply-best-preset', 'reload-settings', 'reset-tab', 'clear-search',
  'open-palette', 'close-palette', 'palette-reset', 'palette-copy',
  'reload-bindings',
  'setup-recheck', 'setup-fix', 'setup-apply-all', 'saves-browse', 'saves-import',
  'open-dravik-migrate', 'dravik-rescan', 'dravik-browse', 'dravik-import',
  'refresh-runtimes', 'copy-runtime-dir', 'mods-add', 'mods-replace', 'mods-replace-cancel',
  'mods-folder', 'mods-refresh', 'mods-all-off', 'mods-all-on',
];
const actions = Object.create(null);
for (const name of ACTION_NAMES) actions[name] = noop;

// Delegated routing by data attribute: attribute name -> handler(element, event).
// Click routes are tried in CLICK_ROUTE_ORDER; the first attribute the pressed button
// carries wins.
const CLICK_ROUTE_ORDER = [
  'data-ui-scale',
  'data-kb-cancel', 'data-kb-bind-esc', 'data-kb-capture', 'data-kb-remove', 'data-kb-sprint',
  'data-kb-prompts', 'data-kb-autocenter',
  'data-jump-settings', 'data-tab', 'data-settings-tab', 'data-action',
  'data-mod-move', 'data-mod-remove', 'data-pick', 'data-clear-path', 'data-process',
  'data-runtime', 'data-open-runtime-folder', 'data-seg-kind', 'data-revert-kind',
  'data-log-filter', 'data-preset',
];
const clickRoutes = Object.create(null);
const CHANGE_ROUTE_ORDER = [
  'data-path', 'data-mod-toggle', 'data-setting', 'data-option', 'data-dravik-opt',
  'data-kb-bool', 'data-kb-num', 'data-swatch-hex',
];
const changeRoutes = Object.create(null);
const INPUT_ROUTE_ORDER = [
  'data-slider', 'data-kb-range', 'data-kb-bool', 'data-kb-num', 'data-swatch-picker',
  'data-swatch-hex',
];
const inputRoutes = Object.create(null);

function runIsActive() {
  return Boolean(state.runStatus && state.runStatus.active);
}

function appVersion() {
  return (state.bootstrapReply && state.bootstrapReply.appVersion) || '';
}
