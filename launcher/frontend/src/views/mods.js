// The Mods view: the DLL and ASI mods of the launcher's mods folder beside sorvane.exe, added, removed,
// ordered, enabled and switched off all at once. Changing requests go one at a time; a sequence number
// lets only the newest list or change update the view.

import { invoke, openDialog } from '../bridge.js';
import { baseName, errorText, escapeHtml, formatBytes, isPlainObject } from '../format.js';
import { icon } from '../icons.js';
import { showError, showNotice } from '../notice.js';
import { actions, changeRoutes, clickRoutes, features, views } from '../registry.js';
import { state } from '../state.js';
import { renderView } from '../views.js';

const mods = {
  list: null,
  error: null,
  busy: false,
  seq: 0,
  pendingReplace: null,
};

function shown() {
  return state.currentView === 'Mods';
}

function rerenderWhenShown() {
  if (shown()) renderView();
}

function modEntries() {
  return mods.list && Array.isArray(mods.list.mods) ? mods.list.mods : [];
}

function changesBlocked() {
  return mods.busy || !mods.list || Boolean(mods.list.gameFolder);
}

// While a change is in flight the changing controls are disabled where they are, so a switch keeps the
// state the player gave it until the reply redraws the list.
function disableChangingControls() {
  for (const el of document.querySelectorAll('[data-mod-changing]')) el.disabled = true;
}

export async function loadModList() {
  mods.seq += 1;
  const seq = mods.seq;
  let reply;
  let failure = null;
  try {
    reply = await invoke('list_mods', { config: state.workingConfig });
  } catch (error) {
    failure = error;
  }
  if (seq !== mods.seq) return;
  if (failure === null) {
    mods.list = isPlainObject(reply) ? reply : { mods: [] };
    mods.error = null;
  } else {
    mods.list = null;
    mods.error = errorText(failure);
  }
  rerenderWhenShown();
}

// Sends one changing request; gives whether it succeeded. Dropped while another one is in flight.
export async function modRequest(command, args) {
  if (mods.busy) return false;
  mods.busy = true;
  mods.seq += 1;
  const seq = mods.seq;
  disableChangingControls();
  let ok = true;
  try {
    const reply = await invoke(command, { config: state.workingConfig, ...args });
    if (seq === mods.seq) {
      mods.list = isPlainObject(reply) ? reply : { mods: [] };
      mods.error = null;
    }
  } catch (error) {
    showError(error);
    ok = false;
  }
  mods.busy = false;
  if (!ok) await loadModList();
  rerenderWhenShown();
  return ok;
}

export async function addMod(path, overwrite) {
  mods.pendingReplace = null;
  if (await modRequest('add_mod', { source: path, overwrite })) {
    showNotice(`Added ${baseName(path)}. It loads the next time the game starts.`);
  }
}

async function pickAndAdd() {
  const picked = await openDialog({
    title: 'Add a mod (only from a source you trust)',
    multiple: false,
    filters: [{ name: 'Mods', extensions: ['dll', 'asi'] }],
  });
  const path = Array.isArray(picked) ? picked[0] : picked;
  if (typeof path !== 'string' || path === '') return;
  const name = baseName(path).toLowerCase();
  if (modEntries().some((m) => String(m.name ?? '').toLowerCase() === name)) {
    mods.pendingReplace = path;
    rerenderWhenShown();
    return;
  }
  await addMod(path, false);
}

// A runtime path change makes the old list, the replace question and any reply in flight meaningless.
export function discardMods() {
  mods.seq += 1;
  mods.list = null;
  mods.error = null;
  mods.pendingReplace = null;
}

// ---- Markup --------------------------------------------------------------------------------------------

function modsPill() {
  const list = mods.list;
  if (!list) return { dot: 'warn', text: mods.error !== null ? 'Mods unavailable' : 'Reading the mods folder…' };
  const entries = modEntries();
  const off = Boolean(list.allOff || list.envOff);
  let text;
  if (off) text = 'All mods are off';
  else if (entries.length === 0) text = 'No mods installed';
  else text = `${entries.filter((m) => m.enabled).length} of ${entries.length} enabled`;
  return { dot: off ? 'warn' : 'ok', text };
}

function callout(strong, text, buttons = '', cls = '') {
  return `<div class="view-callout${cls}">${icon('info', 'callout-icon')}`
    + `<p class="callout-text"><b>${escapeHtml(strong)}</b> ${escapeHtml(text)}</p>`
    + (buttons ? `<div class="callout-actions">${buttons}</div>` : '')
    + '</div>';
}

function callouts() {
  const list = mods.list;
  let markup = callout('Mods are native code with full access to your PC.',
    'Only install mods from sources you trust. Changes apply the next time the game starts.');
  if (list && list.envOff) {
    markup += callout('KELN_NO_MODS=1 is set.',
      'No mod loads until you remove that environment variable and restart the launcher.', '', ' is-warn');
  }
  if (list && list.gameFolder) {
    markup += callout('Read only.',
      'sorvane.exe is inside the game folder, where Sorvane never writes. Move sorvane.exe out of it to manage mods here.',
      '', ' is-warn');
  }
  if (mods.pendingReplace) {
    const blocked = changesBlocked() ? ' disabled' : '';
    markup += callout(`${baseName(mods.pendingReplace)} is already installed.`,
      'Replace it? The old copy is moved to mods\\removed.',
      `<button type="button" class="btn sm primary" data-action="mods-replace" data-mod-changing${blocked}>Replace</button>`
        + '<button type="button" class="btn sm" data-action="mods-replace-cancel">Cancel</button>',
      ' is-accent');
  }
  return `<div class="view-callouts">${markup}</div>`;
}

function modRow(mod, enabledCount, blocked) {
  const name = String(mod.name ?? '');
  const position = Number(mod.position) || 0;
  const line = `${mod.enabled ? `Loads ${position} of ${enabledCount}` : 'Disabled · not loaded'} · ${formatBytes(mod.size)}`;
  const dis = blocked ? ' disabled' : '';
  const arrows = mod.enabled
    ? `<button type="button" class="icon-btn" data-mod-move="${escapeHtml(name)}" data-mod-position="${position - 1}" data-mod-changing`
      + ` title="Load earlier" aria-label="${escapeHtml(`Load ${name} earlier`)}"${blocked || position <= 1 ? ' disabled' : ''}>${icon('chevronUp')}</button>`
      + `<button type="button" class="icon-btn" data-mod-move="${escapeHtml(name)}" data-mod-position="${position + 1}" data-mod-changing`
      + ` title="Load later" aria-label="${escapeHtml(`Load ${name} later`)}"${blocked || position >= enabledCount ? ' disabled' : ''}>${icon('chevron')}</button>`
    : '';
  return `<div class="item-row mod-row" data-mod-row="${escapeHtml(name)}">`
    + `<span class="status-dot ${mod.enabled ? 'ok' : 'hollow'}" aria-hidden="true"></span>`
    + '<div class="item-info"><div class="item-title">'
    + `<span class="item-name" title="${escapeHtml(mod.path)}">${escapeHtml(name)}</span>`
    + `<span class="tag">${escapeHtml(String(mod.kind ?? '').toUpperCase())}</span></div>`
    + `<p class="item-detail">${escapeHtml(line)}</p></div>`
    + `<div class="item-actions">${arrows}`
    + `<button type="button" class="btn sm" data-mod-remove="${escapeHtml(name)}" data-mod-changing${dis}>Remove</button>`
    + '<label class="switch">'
    + `<input type="checkbox" data-mod-toggle="${escapeHtml(name)}" data-mod-changing aria-label="${escapeHtml(`Enable ${name}`)}"`
    + `${mod.enabled ? ' checked' : ''}${dis}><span class="switch-track" aria-hidden="true"></span></label>`
    + '</div></div>';
}

function listMarkup() {
  if (!mods.list) return `<p class="panel-empty">${escapeHtml(mods.error !== null ? mods.error : 'Reading the mods folder…')}</p>`;
  const entries = modEntries();
  if (entries.length === 0) {
    return '<p class="panel-empty">No mods yet. Use “Add mod…” to copy a .dll or .asi file into the mods folder.</p>';
  }
  const enabledCount = entries.filter((m) => m.enabled).length;
  const blocked = changesBlocked();
  return entries.map((m) => modRow(m, enabledCount, blocked)).join('');
}

function render() {
  const list = mods.list;
  const pill = modsPill();
  const blocked = changesBlocked() ? ' disabled' : '';
  const dir = list ? `<p class="panel-sub selectable" title="${escapeHtml(list.dir)}">${escapeHtml(list.dir)}</p>` : '';
  const allButton = list && list.allOff
    ? `<button type="button" class="btn sm" data-action="mods-all-on" data-mod-changing${blocked}>Turn mods back on</button>`
    : `<button type="button" class="btn sm" data-action="mods-all-off" data-mod-changing${blocked}>Turn all mods off</button>`;
  return '<div class="panels-view mods-view"><section class="panel" id="mods-section">'
    + '<div class="panel-head"><div class="panel-heading">'
    + '<div class="panel-title-line"><h2 class="panel-title">Mods</h2>'
    + `<span class="view-pill" id="mods-pill"><span class="status-dot ${pill.dot}" aria-hidden="true"></span>`
    + `<span class="view-pill-text">${escapeHtml(pill.text)}</span></span></div>${dir}</div>`
    + '<div class="panel-actions">'
    + `<button type="button" class="btn sm primary" data-action="mods-add" data-mod-changing${blocked}>${icon('upload')}Add mod…</button>`
    + `<button type="button" class="btn sm" data-action="mods-folder"${list ? '' : ' disabled'}>${icon('folder')}Open folder</button>`
    + `<button type="button" class="btn sm" data-action="mods-refresh">${icon('refresh')}Refresh</button>`
    + `${allButton}</div></div>`
    + callouts()
    + `<div class="item-list">${listMarkup()}</div></section></div>`;
}

// ---- Registration --------------------------------------------------------------------------------------

views.Mods = { render };
features.onModsShown = () => {
  mods.pendingReplace = null;
  return loadModList();
};
features.discardMods = discardMods;

actions['mods-add'] = () => pickAndAdd();
actions['mods-folder'] = () => invoke('open_mods_folder', { config: state.workingConfig });
actions['mods-refresh'] = () => loadModList();
actions['mods-all-off'] = () => modRequest('set_mods_off', { off: true });
actions['mods-all-on'] = () => modRequest('set_mods_off', { off: false });
actions['mods-replace'] = () => (mods.pendingReplace ? addMod(mods.pendingReplace, true) : undefined);
actions['mods-replace-cancel'] = () => {
  mods.pendingReplace = null;
  rerenderWhenShown();
};
clickRoutes['data-mod-move'] = (button) => modRequest('move_mod', {
  name: button.getAttribute('data-mod-move') ?? '',
  position: Number(button.getAttribute('data-mod-position')),
});
clickRoutes['data-mod-remove'] = async (button) => {
  const name = button.getAttribute('data-mod-remove') ?? '';
  if (await modRequest('remove_mod', { name })) {
    showNotice(`Removed ${name}. The file was moved to mods\\removed.`);
  }
};
changeRoutes['data-mod-toggle'] = (input) => modRequest('set_mod_enabled', {
  name: input.getAttribute('data-mod-toggle') ?? '',
  enabled: Boolean(input.checked),
});
