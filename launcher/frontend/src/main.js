// The page script's entry: the bundler starts here and takes in every module this one imports. A view
// module is imported here once (import './views/<name>.js'); it registers its handlers when it is
// evaluated, which is before bootPage() runs.

import { showNotice } from './notice.js';
import { features, views } from './registry.js';
import {
  reloadSettings, save, saveConfigSnapshot, setLaunchOption, setSettingValue, settingValue, showSavedFlash,
  syncPillMarkup,
} from './save.js';
import { bootPage } from './start.js';
import { state } from './state.js';
import { refreshStatus } from './status.js';
import { applyTheme } from './theme.js';
import './views/appearance.js';
import './views/keybinds.js';
import './views/mods.js';
import './views/paths.js';
import './views/runtimes.js';
import { update } from './update-banner.js';
import { consoleStore } from './views/console.js';
import './views/play.js';
import './views/settings.js';
import './views/setup.js';
import { uiScaleControlMarkup } from './window.js';

// Page tests reach what only a running page can show through this record; it exists only when the test
// back end stands in for the launcher. Pure helpers are not here: the unit tests import their modules.
if (window.__SORVANE_TEST_BRIDGE__) {
  Object.defineProperty(window, '__SORVANE_PAGE__', {
    value: Object.freeze({
      state, save, features, views,
      settingValue, setSettingValue, reloadSettings, saveConfigSnapshot, setLaunchOption,
      showSavedFlash, syncPillMarkup, uiScaleControlMarkup, showNotice, refreshStatus, applyTheme,
      update, consoleStore,
    }),
  });
}

bootPage();
