// The Settings view: five tabs of option rows that save the moment they change, the sync pill, "Reset
// tab", the upscaling callouts and the Advanced tab's search and groups.
//
// Panels of other modules are mounted here through `features` (registry.js): the keybinds tab's content
// (settingsKeybindsTab), the game tab's sections "Appearance & Theme" (settingsAppearanceSection) and
// "Paths & Driver Profile" (settingsPathsSection), and the path rows of the Advanced tab's "Overrides"
// section (pathRowMarkup('mfgUnlocker'), pathRowMarkup('shaderReplace')).

import { byId } from '../dom.js';
import { deepCopy, escapeHtml } from '../format.js';
import { isNvidiaOrUnknownGpu } from '../gpu.js';
import { icon } from '../icons.js';
import { actions, clickRoutes, disclosureRoutes, features, noop, views } from '../registry.js';
import { packageMissing } from '../runtime-readiness.js';
import { flushSettings, reloadSettings, save, saveConfigSnapshot, settingValue, syncPillMarkup } from '../save.js';
import {
  applyBestPreset, currentRuntimeReadiness, defaultLaunch, launchDescriptionText, launchValue, optionAvailability,
  rowMarkup, sectionMarkup, settingDescription,
} from '../settings-controls.js';
import {
  ADVANCED_GROUPS, ENGINE_KEYS, GAME_KEYS, GRAPHICS_KEYS, LAUNCH_OPTIONS_BY_KEY, POST_PROCESSING_KEYS,
  SECTION_TITLES, SETTINGS_TABS, SETTINGS_TAB_IDS, UPSCALING_KEYS, WORLD_KEYS, advancedGroupFor, matchesWords,
  searchWords, settingsTabLabel,
} from '../settings-options.js';
import { configuredPath, gpuName, runIsActive, state } from '../state.js';
import { refreshStatus } from '../status.js';

// The Advanced tab's search text and the open state the "Untested Title Graphics" disclosure was last
// left in; both survive view changes.
const advanced = { search: '', disclosureOpen: false };

function currentTab() {
  if (!SETTINGS_TAB_IDS.includes(state.settingsTab)) state.settingsTab = 'graphics';
  return state.settingsTab;
}

const rows = (keys) => keys.map(rowMarkup).join('');

// ---- Tabs --------------------------------------------------------------------------------------------

function graphicsTab() {
  return sectionMarkup('', rows(GRAPHICS_KEYS))
    + sectionMarkup(SECTION_TITLES.postProcessing, rows(POST_PROCESSING_KEYS))
    + sectionMarkup(SECTION_TITLES.world, rows(WORLD_KEYS));
}

// Installing needs a runtime folder and nothing else busy.
function installBlocked() {
  return configuredPath('kelnExe') === '' || state.runStarting || runIsActive() || state.installRunning
    || state.updateInstalling;
}

function calloutMarkup(text, buttons, cls = '') {
  return `<div class="settings-callout${cls}">${icon('spark', 'callout-icon')}`
    + `<p class="callout-text">${escapeHtml(text)}</p>`
    + (buttons ? `<div class="callout-actions">${buttons}</div>` : '')
    + '</div>';
}

function recommendedCallout() {
  if (!isNvidiaOrUnknownGpu(gpuName())) {
    return calloutMarkup(
      'Recommended Setup: Enable FSR Quality and FSR 2× Frame Generation for smooth 60+ FPS on AMD and Intel GPUs.',
      '<button type="button" class="btn sm primary" data-action="apply-best-preset">Apply FSR 2× Setup</button>',
      ' is-accent');
  }
  const readiness = currentRuntimeReadiness();
  const offerInstall = readiness.checked && !(readiness.streamline && readiness.mfg);
  const install = offerInstall
    ? `<button type="button" class="btn sm primary" data-action="install-dlss-fg"${installBlocked() ? ' disabled' : ''}>Install DLSS FG + MFG</button>`
    : '';
  const apply = `<button type="button" class="btn sm${offerInstall ? '' : ' primary'}" data-action="apply-best-preset">Apply Best RTX Setup</button>`;
  return calloutMarkup(
    'Native DLSS Frame Gen (RTX 20/30/40/50): Built-in MFG-Unlocker v1.7.3 unlocks NVIDIA Streamline DLSS Frame Generation (2×–4×) + Reflex with far cleaner image quality than FSR Frame Gen.',
    install + apply,
    ' is-accent');
}

function frameGenerationOn() {
  const generation = settingValue('frame_generation');
  return generation !== 'default' && generation !== 'off';
}

const RUNTIME_CANDIDATES = [
  {
    id: 'xess', name: 'Intel XeSS 3.0.2',
    inUse: () => settingValue('upscaler') === 'xess' || (frameGenerationOn() && settingValue('frame_generator') === 'xess'),
  },
  {
    id: 'dlss-rr', name: 'DLSS Ray Reconstruction',
    inUse: () => !optionAvailability('dlssInt8').disabled && settingValue('ray_reconstruction') === 'on',
  },
  {
    id: 'dlss-int8', name: 'DLSS INT8 Accelerator',
    inUse: () => !optionAvailability('dlssInt8').disabled && (launchValue('dlssInt8') ?? 'off') !== 'off',
  },
];

function missingRuntimeCallouts() {
  if (!state.runtimeStatusesKnown) return '';
  const noRuntime = configuredPath('kelnExe') === '';
  return RUNTIME_CANDIDATES
    .filter((c) => c.inUse() && packageMissing(state.runtimeStatuses, c.id))
    .map((c) => calloutMarkup(
      `Install the ${c.name} runtime to use this setting.`,
      `<button type="button" class="btn sm primary" data-runtime="${escapeHtml(c.id)}" data-unavailable="${noRuntime}"`
        + `${installBlocked() ? ' disabled' : ''}>Install ${escapeHtml(c.name)}</button>`,
      ' is-warn'))
    .join('');
}

function upscalingTab() {
  return `<div class="settings-callouts">${recommendedCallout()}${missingRuntimeCallouts()}</div>`
    + sectionMarkup('', rows(UPSCALING_KEYS));
}

function gameTab() {
  return sectionMarkup('', rows(GAME_KEYS))
    + (features.settingsAppearanceSection() || '')
    + (features.settingsPathsSection() || '');
}

// ---- Advanced ----------------------------------------------------------------------------------------

const ENGINE_WORDS = 'engine performance tuning';
const OVERRIDES_WORDS = 'overrides mfg-unlocker mfg unlocker';
const UNTESTED_WORDS = 'untested engine graphics';
const SHADER_REPLACE_WORDS = ['shader replacements folder override', 'shaderreplace'];

// The texts a row is found by: the section's words, the key, the label, the description and the
// choices (a launch option's choice labels).
function rowSearchParts(key, sectionWords) {
  const def = state.definitionsByKey.get(key);
  if (def) return [sectionWords, key, def.label, settingDescription(def), ...(def.choices || [])];
  const descriptor = LAUNCH_OPTIONS_BY_KEY.get(key);
  if (!descriptor) return null;
  return [sectionWords, key, descriptor.label, launchDescriptionText(descriptor),
    ...(descriptor.choices || []).map((c) => c.label)];
}

function matchingKeys(keys, words, sectionWords) {
  return keys.filter((key) => {
    const parts = rowSearchParts(key, sectionWords);
    return parts !== null && matchesWords(words, parts);
  });
}

function untestedGroups(words) {
  const groups = new Map(ADVANCED_GROUPS.map((g) => [g, []]));
  for (const def of state.definitionsByKey.values()) {
    if (!def.advanced) continue;
    const group = advancedGroupFor(def.key);
    if (matchesWords(words, [UNTESTED_WORDS, group, ...rowSearchParts(def.key, '')])) groups.get(group).push(def.key);
  }
  return [...groups.entries()].filter(([, keys]) => keys.length > 0);
}

function searchRowMarkup() {
  const text = advanced.search;
  return '<div class="settings-search-row">'
    + `<label class="settings-search">${icon('search')}`
    + `<input type="search" id="setting-search" class="settings-search-input" placeholder="Filter advanced &amp; engine settings…"`
    + ` aria-label="Filter advanced &amp; engine settings" spellcheck="false" autocomplete="off" value="${escapeHtml(text)}">`
    + `<button type="button" id="search-clear" class="search-clear" data-action="clear-search" title="Clear search"`
    + ` aria-label="Clear search"${text === '' ? ' hidden' : ''}>${icon('close')}</button></label>`
    + `<button type="button" class="btn sm" data-action="reload-settings" title="Reload settings.ini from disk">${icon('refresh')}<span>Reload INI</span></button>`
    + '</div>';
}

function advancedTab() {
  const words = searchWords(advanced.search);
  const engine = rows(matchingKeys(ENGINE_KEYS, words, ENGINE_WORDS));
  const mfg = matchingKeys(['mfgUnlocker'], words, OVERRIDES_WORDS).length > 0 ? rows(['mfgUnlocker']) : '';
  const shader = words.length === 0 || matchesWords(words, SHADER_REPLACE_WORDS)
    ? features.pathRowMarkup('shaderReplace') || ''
    : '';
  const groups = untestedGroups(words);
  const count = groups.reduce((n, [, keys]) => n + keys.length, 0);
  let untested = '';
  if (count > 0) {
    const open = words.length > 0 || advanced.disclosureOpen;
    const body = groups.map(([group, keys]) => '<div class="advanced-group">'
      + `<h3 class="advanced-group-title">${escapeHtml(`${group} · ${keys.length}`)}</h3>`
      + `<div class="settings-rows">${rows(keys)}</div></div>`).join('');
    untested = `<details id="advanced-disclosure" class="advanced-disclosure settings-section"${open ? ' open' : ''}>`
      + `<summary class="advanced-summary">${icon('chevron', 'disclosure-chevron')}`
      + `<span class="settings-section-title">${escapeHtml(SECTION_TITLES.untested)}</span>`
      + `<span class="settings-section-sub">${count} raw engine settings · host effect untested</span></summary>`
      + `<div class="advanced-groups">${body}</div></details>`;
  }
  const sections = sectionMarkup(SECTION_TITLES.engine, engine)
    + sectionMarkup(SECTION_TITLES.overrides, mfg + shader)
    + untested;
  const empty = sections === ''
    ? `<p class="settings-empty">No advanced settings match “${escapeHtml(advanced.search.trim())}”.</p>`
    : '';
  return searchRowMarkup() + sections + empty;
}

disclosureRoutes['advanced-disclosure'] = (details) => {
  // While a search runs the list is held open; the state the player left it in is kept for later.
  if (searchWords(advanced.search).length === 0) advanced.disclosureOpen = details.open;
};

features.onSettingSearch = (input) => {
  if (searchWords(advanced.search).length === 0) {
    const details = byId('advanced-disclosure');
    if (details) advanced.disclosureOpen = details.open;
  }
  advanced.search = input.value;
  const start = input.selectionStart;
  const end = input.selectionEnd;
  renderSettingsTab();
  const again = byId('setting-search');
  if (again) {
    again.focus({ preventScroll: true });
    if (start !== null && end !== null) again.setSelectionRange(start, end);
  }
};

features.focusSettingsSearch = () => {
  const input = byId('setting-search');
  if (input) input.focus();
};

// ---- The view ----------------------------------------------------------------------------------------

function tabContent(tab) {
  switch (tab) {
    case 'graphics':
      return graphicsTab();
    case 'upscaling':
      return upscalingTab();
    case 'keybinds':
      return features.settingsKeybindsTab() || '';
    case 'game':
      return gameTab();
    case 'advanced':
      return advancedTab();
    default:
      return '';
  }
}

function tabButtonsMarkup(current) {
  return SETTINGS_TABS.map((t) => `<button type="button" role="tab" class="settings-tab" id="settings-tab-${t.id}"`
    + ` data-settings-tab="${t.id}" aria-selected="${t.id === current}" aria-controls="settings-content">`
    + `${escapeHtml(t.label)}</button>`).join('');
}

function viewMarkup() {
  const tab = currentTab();
  return '<div class="settings-view">'
    + '<div class="settings-head">'
    + `<div class="settings-tabs" role="tablist" aria-label="Settings sections">${tabButtonsMarkup(tab)}</div>`
    + `<div class="settings-head-actions">${syncPillMarkup()}`
    + `<button type="button" id="reset-tab-btn" class="btn sm" data-action="reset-tab"${tab === 'game' ? ' hidden' : ''}>`
    + `${icon('revert')}<span>Reset tab</span></button></div>`
    + '</div>'
    + `<div id="settings-content" class="settings-content" role="tabpanel" aria-labelledby="settings-tab-${tab}">`
    + `${tabContent(tab)}</div>`
    + '</div>';
}

// Rebuilds the current tab's content whole from the page state.
export function renderSettingsTab() {
  const content = byId('settings-content');
  if (!content) return;
  const tab = currentTab();
  for (const t of SETTINGS_TABS) {
    const button = byId(`settings-tab-${t.id}`);
    if (button) button.setAttribute('aria-selected', String(t.id === tab));
  }
  const reset = byId('reset-tab-btn');
  if (reset) reset.hidden = tab === 'game';
  content.setAttribute('aria-labelledby', `settings-tab-${tab}`);
  content.innerHTML = tabContent(tab);
  features.afterSettingsTabRender(tab);
  refreshStatus();
}

views.Settings = {
  render: viewMarkup,
  afterRender: () => features.afterSettingsTabRender(currentTab()),
};
features.renderSettingsTab = renderSettingsTab;

clickRoutes['data-settings-tab'] = (button) => {
  features.endKeyCapture();
  state.settingsTab = button.getAttribute('data-settings-tab');
  renderSettingsTab();
  const canvas = byId('canvas');
  if (canvas) canvas.scrollTop = 0;
};

// ---- Reset tab ---------------------------------------------------------------------------------------

function resetKeys(tab) {
  switch (tab) {
    case 'graphics':
      return [...GRAPHICS_KEYS, ...POST_PROCESSING_KEYS, ...WORLD_KEYS];
    case 'upscaling':
      return UPSCALING_KEYS;
    case 'advanced':
      return [...ENGINE_KEYS, 'mfgUnlocker',
        ...[...state.definitionsByKey.values()].filter((d) => d.advanced).map((d) => d.key)];
    default:
      return [];
  }
}

export async function resetTab() {
  const tab = currentTab();
  if (tab === 'game') return undefined;
  if (tab === 'keybinds') return features.resetKeybindsTab();
  const defaults = defaultLaunch();
  const launch = state.workingConfig.launch;
  let launchChanged = false;
  for (const key of resetKeys(tab)) {
    const def = state.definitionsByKey.get(key);
    if (def && !def.launchOnly) {
      delete save.loadedSettings[key];
      save.pendingSettings[key] = 'default';
    } else if (Object.prototype.hasOwnProperty.call(defaults, key)) {
      const reference = deepCopy(defaults[key]);
      if (JSON.stringify(launch[key] ?? null) !== JSON.stringify(reference ?? null)) launchChanged = true;
      launch[key] = reference;
    }
  }
  renderSettingsTab();
  const label = `${settingsTabLabel(tab)} reset`;
  // The chain reports a failed save itself; the settings still go out.
  if (launchChanged) await saveConfigSnapshot(label).catch(noop);
  return flushSettings(label);
}

actions['reset-tab'] = () => resetTab();
actions['reload-settings'] = () => reloadSettings(true);
actions['apply-best-preset'] = () => applyBestPreset();
actions['clear-search'] = () => {
  advanced.search = '';
  renderSettingsTab();
  const input = byId('setting-search');
  if (input) input.focus();
};
