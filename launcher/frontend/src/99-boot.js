// Everything above is declared; start the page.

// Page tests reach the page's state and helpers through this record; it exists only when the
// test back end stands in for the launcher.
if (window.__SORVANE_TEST_BRIDGE__) {
  Object.defineProperty(window, '__SORVANE_PAGE__', {
    value: Object.freeze({
      state, save, features, views, actions, clickRoutes,
      escapeHtml, formatBytes, formatElapsed, clockTime, baseName, shortGpuName,
      isNvidiaOrUnknownGpu, isIntelGpu, choiceLabel, autoUiScaleFor,
      settingValue, setSettingValue, flushSettings, reloadSettings, saveConfigSnapshot,
      setLaunchOption, showSavedFlash, syncPillMarkup, uiScaleControlMarkup, showNotice, switchView,
      refreshStatus, pagePreset, applyTheme, THEME_PRESETS, THEME_TOKENS,
    }),
  });
}

bootPage();
