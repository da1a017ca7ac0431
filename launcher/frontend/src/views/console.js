// The Console view: the output of the runs as it streams in, one row per line, filtered by category and
// following the newest line unless the player scrolls up. The lines live in the log store for the life
// of the page; the rows exist only while the view is shown. A batch of new lines is appended as rows,
// never by redrawing the whole output.

import { invoke, writeClipboardText } from '../bridge.js';
import { byId } from '../dom.js';
import { clockTime, escapeHtml } from '../format.js';
import { icon } from '../icons.js';
import { LOG_CAP, copyText, createLogStore, entryPasses } from '../log-store.js';
import { clearNotice, showError } from '../notice.js';
import { actions, clickRoutes, features, views } from '../registry.js';
import { state } from '../state.js';
import { refreshHero } from '../status.js';

const store = createLogStore();
const consoleState = { filter: 'all', autoScroll: true };
const BOTTOM_SLACK_PX = 36;
const COPIED_MS = 1400;

const FILTERS = [
  { id: 'all', label: 'All' },
  { id: 'game', label: 'Game' },
  { id: 'shaders', label: 'Shaders' },
];

const SOURCE_TAGS = { stdout: 'OUT', stderr: 'ERR' };

function placeholderText() {
  const name = consoleState.filter === 'all' ? '' : `${consoleState.filter} `;
  return `No ${name}output yet. Launch the game or prepare shaders to stream live logs.`;
}

function rowElement(entry) {
  const row = document.createElement('div');
  row.className = 'log-row';
  row.setAttribute('data-source', entry.source);
  const time = document.createElement('span');
  time.className = 'log-time';
  time.textContent = entry.timestamp;
  const tag = document.createElement('span');
  tag.className = 'log-src';
  tag.textContent = SOURCE_TAGS[entry.source] || 'SYS';
  const msg = document.createElement('span');
  msg.className = 'log-msg';
  msg.textContent = entry.text;
  row.append(time, tag, msg);
  return row;
}

function scrollToEnd(output) {
  output.scrollTop = output.scrollHeight;
}

function setJumpHidden(hidden) {
  const jump = byId('jump-latest');
  if (jump) jump.hidden = hidden;
}

function setAutoScroll(on) {
  consoleState.autoScroll = on;
  const toggle = byId('toggle-autoscroll');
  if (toggle) toggle.setAttribute('aria-pressed', String(on));
}

// Puts entries into the output: rebuilt from scratch, or appended after what is there.
function renderRows(entries, rebuild) {
  const output = byId('log-console');
  if (!output) return;
  const passing = consoleState.filter === 'all' ? entries : entries.filter((e) => entryPasses(e, consoleState.filter));
  if (rebuild) {
    output.textContent = '';
    if (passing.length === 0) {
      const empty = document.createElement('div');
      empty.className = 'log-empty';
      empty.textContent = placeholderText();
      output.append(empty);
      return;
    }
  } else {
    if (passing.length === 0) return;
    const empty = output.querySelector(':scope > .log-empty');
    if (empty) empty.remove();
  }
  const fragment = document.createDocumentFragment();
  for (let i = Math.max(0, passing.length - LOG_CAP); i < passing.length; i += 1) fragment.append(rowElement(passing[i]));
  output.append(fragment);
  let excess = output.childElementCount - LOG_CAP;
  while (excess > 0) {
    output.firstElementChild.remove();
    excess -= 1;
  }
  if (consoleState.autoScroll) {
    scrollToEnd(output);
    setJumpHidden(true);
  }
}

function refreshCounts() {
  for (const f of FILTERS) {
    const el = byId(`log-count-${f.id}`);
    const text = store.counts[f.id].toLocaleString();
    if (el && el.textContent !== text) el.textContent = text;
  }
}

function onOutputScroll(event) {
  const output = event.currentTarget;
  const atBottom = output.scrollHeight - output.scrollTop - output.clientHeight < BOTTOM_SLACK_PX;
  if (!atBottom && consoleState.autoScroll) {
    setAutoScroll(false);
    setJumpHidden(false);
  } else if (atBottom && !consoleState.autoScroll) {
    setJumpHidden(true);
  }
}

// Intake of one process-log batch (after the telemetry has read it).
export function appendLogLines(lines) {
  if (!Array.isArray(lines) || lines.length === 0) return;
  const kind = state.runStatus ? state.runStatus.kind : null;
  const added = store.append(lines, kind, clockTime());
  refreshCounts();
  if (state.currentView === 'Console') {
    refreshHero();
    renderRows(added, false);
  }
}

function filterMarkup() {
  const pills = FILTERS.map((f) => `<button type="button" class="log-filter" data-log-filter="${f.id}"`
    + ` aria-pressed="${consoleState.filter === f.id}">${escapeHtml(f.label)}`
    + `<span class="log-count" id="log-count-${f.id}">${store.counts[f.id].toLocaleString()}</span></button>`).join('');
  return `<div class="log-filters" role="group" aria-label="Console output filter">${pills}</div>`;
}

function consoleMarkup() {
  return '<section class="console-view">'
    + '<div class="console-toolbar">'
    + filterMarkup()
    + '<div class="console-actions">'
    + `<button type="button" class="btn sm" id="toggle-autoscroll" data-action="toggle-autoscroll" aria-pressed="${consoleState.autoScroll}">Auto-scroll</button>`
    + `<button type="button" class="btn sm" id="copy-logs-btn" data-action="copy-logs">${icon('copy')}<span>Copy</span></button>`
    + '<button type="button" class="btn sm" data-action="clear-logs">Clear</button>'
    + `<button type="button" class="btn sm" data-action="open-logs">${icon('folder')}<span>Open Logs Folder</span></button>`
    + '</div></div>'
    + '<div class="console-surface">'
    + '<div id="log-console" class="log-console" role="log" aria-label="Process output" tabindex="0"></div>'
    + '<button type="button" id="jump-latest" class="btn sm primary jump-latest" data-action="jump-latest" hidden>Jump to latest</button>'
    + '</div></section>';
}

views.Console = {
  render: consoleMarkup,
  afterRender() {
    renderRows(store.entries, true);
    const output = byId('log-console');
    if (output) output.addEventListener('scroll', onOutputScroll, { passive: true });
  },
};

features.logCount = () => store.counts.all;
features.refreshConsoleMeta = () => {
  if (state.currentView === 'Console') refreshHero();
};

clickRoutes['data-log-filter'] = (button) => {
  consoleState.filter = button.getAttribute('data-log-filter');
  for (const pill of document.querySelectorAll('[data-log-filter]')) {
    pill.setAttribute('aria-pressed', String(pill.getAttribute('data-log-filter') === consoleState.filter));
  }
  renderRows(store.entries, true);
};

function followLatest() {
  setAutoScroll(true);
  const output = byId('log-console');
  if (output) scrollToEnd(output);
  setJumpHidden(true);
}

actions['toggle-autoscroll'] = () => {
  if (consoleState.autoScroll) setAutoScroll(false);
  else followLatest();
};

actions['jump-latest'] = () => followLatest();

actions['copy-logs'] = async (button) => {
  const passing = store.entries.filter((e) => entryPasses(e, consoleState.filter));
  if (passing.length === 0) return;
  try {
    await writeClipboardText(copyText(passing));
  } catch (error) {
    showError(error);
    return;
  }
  if (!button || button.dataset.copied === 'true') return;
  const former = button.innerHTML;
  button.dataset.copied = 'true';
  button.innerHTML = `${icon('check')}<span>Copied</span>`;
  setTimeout(() => {
    button.innerHTML = former;
    delete button.dataset.copied;
  }, COPIED_MS);
};

actions['clear-logs'] = () => {
  store.clear();
  refreshCounts();
  renderRows(store.entries, true);
  clearNotice();
  if (state.currentView === 'Console') refreshHero();
};

actions['open-logs'] = () => invoke('open_logs', {});

// For the page tests and the benchmark.
export const consoleStore = store;
