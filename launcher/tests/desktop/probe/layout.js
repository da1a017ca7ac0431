// The layout probe's page: draws the launcher's frame (top bar and hero) and the Console view with three
// rows, with the launcher's stylesheet and fonts at the window's automatic interface size, lets the tab
// strip fit itself, and reports what the web view measured. Then it stays on screen until the test ends
// it, for the screenshot.

import { invoke } from '../../../frontend/src/bridge.js';
import { renderShell } from '../../../frontend/src/shell.js';
import { state } from '../../../frontend/src/state.js';
import { renderView } from '../../../frontend/src/views.js';
import { appendLogLines } from '../../../frontend/src/views/console.js';
import { applyUiScale } from '../../../frontend/src/window.js';

const report = (line) => invoke('report', { line });
const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));

async function run() {
  renderShell();
  state.currentView = 'Console';
  renderView();
  appendLogLines([
    { source: 'stdout', text: 'sorvane.exe started' },
    { source: 'stderr', text: 'shader cache rebuilt' },
    { source: 'launcher', text: 'Play finished' },
  ]);
  // Both count pills shown, as on a machine with fixes and packages waiting: the widest strip.
  for (const id of ['nav-badge-setup', 'nav-badge-runtimes']) {
    const badge = document.getElementById(id);
    badge.textContent = '12';
    badge.hidden = false;
  }
  await applyUiScale();
  await document.fonts.ready;
  // The strip refits from its resize watcher; two frames let that and the paint happen.
  await frame();
  await frame();
  const strip = document.getElementById('top-tabs');
  const box = strip.getBoundingClientRect();
  const cut = [...strip.children].filter((tab) => {
    const r = tab.getBoundingClientRect();
    return r.left < box.left - 0.5 || r.right > box.right + 0.5;
  }).map((tab) => tab.id);
  const labels = [...strip.querySelectorAll('.top-tab-label')].filter((label) => label.getBoundingClientRect().width > 1).length;
  // The narrowest space between the drawn text of a row's time and tag, and of its tag and message.
  const extent = (cell) => {
    const range = document.createRange();
    range.selectNodeContents(cell);
    return range.getBoundingClientRect();
  };
  const spaces = [...document.querySelectorAll('.log-row')].map((row) => {
    const [time, tag, msg] = ['.log-time', '.log-src', '.log-msg'].map((c) => extent(row.querySelector(c)));
    return Math.min(tag.left - time.right, msg.left - tag.right);
  });
  await report(`page width: ${window.innerWidth}`);
  await report(`console rows: ${spaces.length}, narrowest space ${Math.floor(Math.min(...spaces))} px`);
  await report(`tab layout: ${strip.getAttribute('data-fit') || 'as drawn'}, ${labels} labels shown`);
  await report(`tabs cut: ${cut.length ? cut.join(' ') : 'none'}; strip ${strip.scrollWidth} of ${strip.clientWidth}`);
  await report('measured');
}

run().catch((e) => report(`probe failed: ${e}`));
