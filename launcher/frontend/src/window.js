// The frameless window: window buttons, maximized state and interface size. The script
// interface moves the window from the elements marked data-drag-region.

import { appWindow, setWebviewZoom } from './bridge.js';
import { byId, storageGet, storageSet } from './dom.js';
import { escapeHtml } from './format.js';
import { icon } from './icons.js';
import { state } from './state.js';
import { UI_SCALE_CHOICES, autoUiScaleFor } from './ui-scale.js';

const UI_SCALE_KEY = 'sorvane.uiScale';

function uiScaleChoice() {
  const stored = storageGet(UI_SCALE_KEY);
  return UI_SCALE_CHOICES.some((c) => c.value === stored) ? stored : 'auto';
}

async function autoUiScale() {
  try {
    const size = await appWindow.innerSize();
    const factor = await appWindow.scaleFactor();
    const width = Number(size && size.width) / Number(factor);
    const height = Number(size && size.height) / Number(factor);
    if (!Number.isFinite(width) || !Number.isFinite(height) || width <= 0 || height <= 0) return 1;
    return autoUiScaleFor(width, height);
  } catch {
    return 1;
  }
}

export async function applyUiScale() {
  const choice = uiScaleChoice();
  const factor = choice === 'auto' ? await autoUiScale() : Number(choice);
  if (!Number.isFinite(factor)) return;
  if (state.lastUiScale !== null && Math.abs(factor - state.lastUiScale) < 0.001) return;
  state.lastUiScale = factor;
  try {
    await setWebviewZoom(factor);
    document.documentElement.style.removeProperty('zoom');
  } catch {
    document.documentElement.style.zoom = String(factor);
  }
}

export function chooseUiScale(value) {
  if (!UI_SCALE_CHOICES.some((c) => c.value === value)) return undefined;
  storageSet(UI_SCALE_KEY, value);
  for (const button of document.querySelectorAll('[data-ui-scale]')) {
    button.setAttribute('aria-pressed', String(button.getAttribute('data-ui-scale') === value));
  }
  return applyUiScale();
}

// The interface-size control (a segmented group) for the view that shows it.
export function uiScaleControlMarkup() {
  const current = uiScaleChoice();
  const buttons = UI_SCALE_CHOICES.map((c) => `<button type="button" class="seg-btn" data-ui-scale="${c.value}"`
    + ` aria-pressed="${c.value === current}">${escapeHtml(c.label)}</button>`).join('');
  return `<div class="seg ui-scale-seg" role="group" aria-label="Interface size">${buttons}</div>`;
}

export async function refreshMaximizedState() {
  try {
    state.maximized = Boolean(await appWindow.isMaximized());
  } catch {
    return;
  }
  const frame = byId('app-frame');
  if (frame) frame.classList.toggle('is-maximized', state.maximized);
  const button = byId('win-max-btn');
  if (button) {
    button.innerHTML = icon(state.maximized ? 'winRestore' : 'winMax');
    button.setAttribute('aria-label', state.maximized ? 'Restore window' : 'Maximize window');
    button.title = state.maximized ? 'Restore' : 'Maximize';
  }
}

export function watchWindowSize() {
  window.addEventListener('resize', () => {
    refreshMaximizedState();
    applyUiScale();
  });
}
