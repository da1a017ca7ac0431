// The extension points the views fill: their render hooks, the operations other views call, named
// actions and the data-attribute routes of clicks, changes and input. A view module imports these
// records and registers itself into them when it is imported (see docs/architecture.md, "How a view
// plugs into the page"):
//   views.<Id> = { render(): markup, afterRender?(), onShow?() }
//   features.runPcChecks = runPcChecks                  (replaces a placeholder below)
//   actions['<name>'] = (button) => ...                 (a name from ACTION_NAMES)
//   clickRoutes['data-pick'] = (button, event) => ...   (changeRoutes, inputRoutes: (element, event))
// A handler may return a promise; a failure, thrown or rejected, shows its error text in the notice line.

import { showError } from './notice.js';
import { VIEW_TABLE, state } from './state.js';

// Each entry: render() gives the pane's markup; afterRender() runs after the markup is in place;
// onShow() runs when switchView makes the view current.
export const views = {};
for (const view of VIEW_TABLE) {
  views[view.id] = { render: () => '' };
}

// Operations other views provide. Until a view lands its entry does nothing.
export const noop = () => {};
export const asyncNoop = async () => {};
export const features = {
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
  // Panels the Settings view hosts (views/settings.js calls these; markup is '' until their module lands)
  settingsKeybindsTab: () => '', // the content of the keybinds tab
  settingsAppearanceSection: () => '', // game tab: the whole section "Appearance & Theme"
  settingsPathsSection: () => '', // game tab: the whole section "Paths & Driver Profile"
  pathRowMarkup: () => '', // (key): the row of a Paths key or of the mfgUnlocker launch option
  afterSettingsTabRender: noop, // (tab id): after the tab's markup is in place
  resetKeybindsTab: asyncNoop, // "Reset tab" on the keybinds tab
  // Paths and theme drawer
  editPath: asyncNoop, // (key, value): a Paths key or mfgUnlocker
  setPaletteOpen: noop, // (open); keeps state.paletteOpen, which Escape reads
  refreshThemeIndicators: noop,
  // Key bindings
  loadBindings: asyncNoop,
  keyCaptureActive: () => false,
  handleCaptureEvent: () => false, // (event) => consumed
  endKeyCapture: noop,
  // PC Setup
  runPcChecks: asyncNoop,
  applyAllFixes: asyncNoop, // the crash notice's "apply all recommended fixes"
  // Runtimes and Mods
  refreshRuntimeStatus: asyncNoop, // ({ showErrors })
  refreshRuntimeProgressRows: noop,
  installRuntime: asyncNoop, // (kind, package): 'all', 'import' with a package id, or a package id
  dropRuntimeStatusReply: noop, // raise the status sequence, so an outstanding runtime_status reply is dropped
  onModsShown: asyncNoop,
  discardMods: noop, // the runtime folder changed: drop the mods list, its error and a pending replace question
  // Updates
  redrawUpdate: noop,
  checkForUpdate: asyncNoop, // (manual)
};

// Actions by name (dispatchAction). Every name the page knows is listed; the ones whose
// views are not here yet do nothing.
export const ACTION_NAMES = [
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
export const actions = Object.create(null);
for (const name of ACTION_NAMES) actions[name] = noop;

// Delegated routing by data attribute: attribute name -> handler(element, event).
// Click routes are tried in CLICK_ROUTE_ORDER; the first attribute the pressed button
// carries wins.
export const CLICK_ROUTE_ORDER = [
  'data-ui-scale',
  'data-kb-cancel', 'data-kb-bind-esc', 'data-kb-capture', 'data-kb-remove', 'data-kb-sprint',
  'data-kb-prompts', 'data-kb-autocenter',
  'data-jump-settings', 'data-tab', 'data-settings-tab', 'data-action',
  'data-mod-move', 'data-mod-remove', 'data-pick', 'data-clear-path', 'data-process',
  'data-runtime', 'data-open-runtime-folder', 'data-seg-kind', 'data-revert-kind',
  'data-log-filter', 'data-preset',
];
export const clickRoutes = Object.create(null);
export const CHANGE_ROUTE_ORDER = [
  'data-path', 'data-mod-toggle', 'data-setting', 'data-option', 'data-dravik-opt',
  'data-kb-bool', 'data-kb-num', 'data-swatch-hex',
];
export const changeRoutes = Object.create(null);
export const INPUT_ROUTE_ORDER = [
  'data-slider', 'data-kb-range', 'data-kb-bool', 'data-kb-num', 'data-swatch-picker',
  'data-swatch-hex', 'data-option',
];
export const inputRoutes = Object.create(null);
// A control the focus leaves (focusout): for what a change event does not report.
export const LEAVE_ROUTE_ORDER = ['data-option'];
export const leaveRoutes = Object.create(null);
// Disclosures whose open state a view remembers: the details element's id -> handler(details). Others
// reach features.onDisclosureToggle.
export const disclosureRoutes = Object.create(null);

// Runs a handler; a failure, thrown or rejected, shows its error text.
export function runHandler(handler, ...args) {
  try {
    const result = handler(...args);
    if (result && typeof result.then === 'function') result.then(noop, showError);
  } catch (error) {
    showError(error);
  }
}

export function dispatchAction(name, button) {
  const handler = actions[name];
  if (typeof handler !== 'function') return undefined;
  return handler(button);
}
