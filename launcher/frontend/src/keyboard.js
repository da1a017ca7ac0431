// Document-wide keyboard shortcuts (after an active key capture has had the key).

import { byId } from './dom.js';
import { features, runHandler } from './registry.js';
import { VIEW_IDS, state } from './state.js';
import { renderView, switchView } from './views.js';

function openSettingsSearch() {
  state.settingsTab = 'advanced';
  if (state.currentView === 'Settings') renderView();
  else switchView('Settings');
  features.focusSettingsSearch();
}

function moveInTabList(event) {
  const tabs = byId('top-tabs');
  if (!tabs || !(event.target instanceof Element) || !tabs.contains(event.target)) return false;
  const index = VIEW_IDS.indexOf(state.currentView);
  let next;
  switch (event.key) {
    case 'ArrowUp':
    case 'ArrowLeft':
      next = (index - 1 + VIEW_IDS.length) % VIEW_IDS.length;
      break;
    case 'ArrowDown':
    case 'ArrowRight':
      next = (index + 1) % VIEW_IDS.length;
      break;
    case 'Home':
      next = 0;
      break;
    case 'End':
      next = VIEW_IDS.length - 1;
      break;
    default:
      return false;
  }
  event.preventDefault();
  features.endKeyCapture();
  switchView(VIEW_IDS[next], true);
  return true;
}

// The arrow keys inside a segmented group move to the neighbouring enabled button and choose it.
function moveInSegmentedGroup(event) {
  const button = event.target instanceof Element ? event.target.closest('.seg .seg-btn') : null;
  if (!button || event.ctrlKey || event.metaKey || event.altKey) return false;
  let step;
  switch (event.key) {
    case 'ArrowUp':
    case 'ArrowLeft':
      step = -1;
      break;
    case 'ArrowDown':
    case 'ArrowRight':
      step = 1;
      break;
    default:
      return false;
  }
  event.preventDefault();
  const group = [...button.closest('.seg').querySelectorAll('.seg-btn')].filter((b) => !b.disabled);
  const next = group[group.indexOf(button) + step];
  if (next) {
    next.focus();
    next.click();
  }
  return true;
}

export function onShortcutKey(event) {
  if (event.key === 'Escape' && state.paletteOpen) {
    runHandler(features.setPaletteOpen, false);
    return;
  }
  if ((event.ctrlKey || event.metaKey) && !event.altKey && (event.key === 'k' || event.key === 'K')) {
    event.preventDefault();
    runHandler(openSettingsSearch);
    return;
  }
  if (moveInTabList(event)) return;
  moveInSegmentedGroup(event);
}
