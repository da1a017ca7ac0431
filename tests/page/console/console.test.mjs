// The Console view against the fake back end: rows appended per batch, the cap of store and rows, filters
// and counts, auto-scroll and the jump button, copy, clear and the logs folder.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { noticeText, openReady, text } from '../shell/fixtures.mjs';

function page(app, fn, arg) {
  return app.page.evaluate(fn, arg);
}

// Waits for a condition in the page, polled from here: the page's own timers stand still under the fake clock.
// The limit guards against a hang on a loaded machine; it is no speed limit.
async function until(app, fn, arg) {
  for (const end = Date.now() + 20_000; Date.now() < end;) {
    if (await app.page.evaluate(fn, arg)) return;
    await new Promise((r) => setTimeout(r, 25));
  }
  throw new Error(`The page never reached: ${fn}`);
}

const lines = (n, from = 0, source = 'stdout') => Array.from({ length: n }, (_, i) => ({ source, text: `line ${from + i}` }));

async function openConsole(options = {}) {
  const app = await openReady(options);
  await app.settled();
  await app.page.click('#tab-Console');
  return app;
}

function rowTexts(app) {
  return page(app, () => [...document.querySelectorAll('#log-console .log-row')].map((r) => r.querySelector('.log-msg').textContent));
}

function counts(app) {
  return page(app, () => ['all', 'game', 'shaders'].map((f) => document.getElementById(`log-count-${f}`).textContent));
}

test('rows: one per line with time, tag and message as text; a batch is appended without redrawing the rows', { timeout: 30_000 }, async () => {
  const app = await openConsole();
  try {
    assert.equal(await text(app, '#log-console'), 'No output yet. Launch the game or prepare shaders to stream live logs.');
    await app.emit('process-log', [
      { source: 'stdout', text: '<b>bold</b>  two spaces' },
      { source: 'stderr', text: 'warning' },
      { source: 'launcher', text: 'Starting Play' },
    ]);
    const rows = await page(app, () => [...document.querySelectorAll('#log-console .log-row')].map((r) => [
      r.dataset.source, r.querySelector('.log-time').textContent, r.querySelector('.log-src').textContent,
      r.querySelector('.log-msg').innerHTML]));
    assert.deepEqual(rows.map((r) => [r[0], r[2], r[3]]), [
      ['stdout', 'OUT', '&lt;b&gt;bold&lt;/b&gt;  two spaces'], ['stderr', 'ERR', 'warning'], ['launcher', 'SYS', 'Starting Play'],
    ]);
    assert.match(rows[0][1], /^\d\d:\d\d:\d\d$/);
    assert.ok(rows.every((r) => r[1] === rows[0][1]), 'one time stamp per batch');
    assert.equal(await text(app, '#topbar-meta'), '3 lines captured');

    await page(app, () => { document.querySelector('#log-console .log-row').dataset.marker = 'kept'; });
    await app.emit('process-log', lines(256));
    assert.equal(await page(app, () => document.querySelector('#log-console .log-row').dataset.marker), 'kept');
    assert.equal((await rowTexts(app)).length, 259);
    assert.deepEqual(await counts(app), ['259', '259', '0']);
  } finally {
    await app.close();
  }
});

test('8001 lines: the store and the output keep the newest 8000', { timeout: 30_000 }, async () => {
  const app = await openConsole();
  try {
    for (let from = 0; from < 8000; from += 2000) await app.emit('process-log', lines(2000, from));
    await app.emit('process-log', lines(1, 8000));
    const rows = await rowTexts(app);
    assert.equal(rows.length, 8000);
    assert.equal(rows[0], 'line 1');
    assert.equal(rows.at(-1), 'line 8000');
    const store = await page(app, () => {
      const s = window.__SORVANE_PAGE__.consoleStore;
      return [s.entries.length, s.entries[0].text];
    });
    assert.deepEqual(store, [8000, 'line 1']);
    assert.equal(await text(app, '#topbar-meta'), `${(8000).toLocaleString()} lines captured`);

    // shown again, the rows are rebuilt from the store
    await app.page.click('#tab-Play');
    await app.emit('process-log', lines(2, 8001));
    await app.page.click('#tab-Console');
    const again = await rowTexts(app);
    assert.deepEqual([again.length, again[0], again.at(-1)], [8000, 'line 3', 'line 8002']);
  } finally {
    await app.close();
  }
});

test('filters: counts per category, a filtered view keeps its placeholder for lines it does not show', { timeout: 30_000 }, async () => {
  const app = await openConsole();
  try {
    await app.page.click('[data-log-filter="game"]');
    assert.equal(await app.page.getAttribute('[data-log-filter="game"]', 'aria-pressed'), 'true');
    assert.equal(await app.page.getAttribute('[data-log-filter="all"]', 'aria-pressed'), 'false');
    assert.equal(await text(app, '#log-console'), 'No game output yet. Launch the game or prepare shaders to stream live logs.');
    await app.emit('process-log', [{ source: 'stdout', text: 'PROGRESS 1/4' }, { source: 'stdout', text: 'programs 3 translated of 9' }]);
    assert.equal(await text(app, '#log-console'), 'No game output yet. Launch the game or prepare shaders to stream live logs.');
    assert.deepEqual(await counts(app), ['2', '0', '2']);

    await app.emit('process-log', [{ source: 'stdout', text: 'DXIL' }, { source: 'stdout', text: 'PROGRESS 2/4' }]);
    assert.deepEqual(await rowTexts(app), ['DXIL']);
    assert.deepEqual(await counts(app), ['4', '1', '3']);

    // during a shaders run every line counts as shaders
    await app.emit('process-status', { kind: 'shaders', active: true, message: 'Preparing shaders', done: null, total: null, failed: false });
    await app.emit('process-log', [{ source: 'stdout', text: 'hello' }]);
    assert.deepEqual(await counts(app), ['5', '1', '4']);
    await app.page.click('[data-log-filter="shaders"]');
    assert.deepEqual(await rowTexts(app), ['PROGRESS 1/4', 'programs 3 translated of 9', 'PROGRESS 2/4', 'hello']);
  } finally {
    await app.close();
  }
});

test('auto-scroll goes off when the player scrolls up, and only the toggle or the button turns it on', { timeout: 30_000 }, async () => {
  const app = await openConsole();
  try {
    await app.emit('process-log', lines(400));
    const atEnd = () => page(app, () => {
      const o = document.getElementById('log-console');
      return o.scrollHeight - o.scrollTop - o.clientHeight < 2;
    });
    assert.equal(await atEnd(), true);
    assert.equal(await app.page.isHidden('#jump-latest'), true);

    const scrollBy = (dy) => page(app, async (d) => {
      const o = document.getElementById('log-console');
      o.scrollTop += d;
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    }, dy);
    await scrollBy(-20);
    assert.equal(await app.page.getAttribute('#toggle-autoscroll', 'aria-pressed'), 'true', 'less than 36 px from the end still counts');
    await scrollBy(-200);
    assert.equal(await app.page.getAttribute('#toggle-autoscroll', 'aria-pressed'), 'false');
    assert.equal(await app.page.isVisible('#jump-latest'), true);
    await app.emit('process-log', lines(50, 400));
    assert.equal(await atEnd(), false, 'new lines do not pull the view down');

    await app.page.click('#jump-latest');
    assert.equal(await atEnd(), true);
    assert.equal(await app.page.getAttribute('#toggle-autoscroll', 'aria-pressed'), 'true');
    assert.equal(await app.page.isHidden('#jump-latest'), true);

    // back at the end by hand: the button goes, auto-scroll stays off
    await scrollBy(-200);
    assert.equal(await app.page.isVisible('#jump-latest'), true);
    await scrollBy(100_000);
    assert.equal(await app.page.isHidden('#jump-latest'), true);
    assert.equal(await app.page.getAttribute('#toggle-autoscroll', 'aria-pressed'), 'false');
    await app.page.click('#toggle-autoscroll');
    assert.equal(await app.page.getAttribute('#toggle-autoscroll', 'aria-pressed'), 'true');

    await app.page.click('#toggle-autoscroll');
    assert.equal(await app.page.getAttribute('#toggle-autoscroll', 'aria-pressed'), 'false');
    await app.emit('process-log', lines(50, 450));
    assert.equal(await atEnd(), false);
    await app.page.click('#toggle-autoscroll');
    assert.equal(await atEnd(), true);
  } finally {
    await app.close();
  }
});

test('copy: the filtered entries in bracketed lines, "Copied" for 1400 ms; a refused copy is an error notice', { timeout: 30_000 }, async () => {
  let copied = [];
  const app = await openConsole({
    clock: true,
    handlers: { 'plugin:clipboard|write_text': ({ text: t }) => { copied.push(t); return null; } },
  });
  try {
    await app.page.click('#copy-logs-btn');
    assert.deepEqual(copied, [], 'nothing to copy');
    await app.clock.setFixedTime(new Date(2026, 11, 19, 12, 0, 1));
    await app.emit('process-log', [
      { source: 'stdout', text: 'text one' }, { source: 'stderr', text: 'text two' }, { source: 'launcher', text: 'PROGRESS 1/2' },
    ]);
    await app.page.click('#copy-logs-btn');
    await until(app, () => document.getElementById('copy-logs-btn').textContent === 'Copied');
    assert.deepEqual(copied, ['[12:00:01] [stdout] text one\n[12:00:01] [stderr] text two\n[12:00:01] [launcher] PROGRESS 1/2\n']);
    await app.clock.runFor(1500);
    assert.equal(await text(app, '#copy-logs-btn'), 'Copy');

    await app.page.click('[data-log-filter="shaders"]');
    await app.page.click('#copy-logs-btn');
    await until(app, () => document.getElementById('copy-logs-btn').textContent === 'Copied');
    assert.equal(copied.at(-1), '[12:00:01] [launcher] PROGRESS 1/2\n');
    await app.clock.runFor(1500);

    app.handle('plugin:clipboard|write_text', () => { throw 'Clipboard is not available'; });
    await app.page.click('#copy-logs-btn');
    await until(app, () => document.querySelector('.notice-text')?.textContent === 'Clipboard is not available');
    assert.equal(await text(app, '#copy-logs-btn'), 'Copy');
  } finally {
    await app.close();
  }
});

test('clear empties the store, the counts and the rows; open logs calls open_logs and shows its failure', { timeout: 30_000 }, async () => {
  const app = await openConsole({ handlers: { open_logs: () => { throw 'Opening the logs folder: not found'; } } });
  try {
    await app.emit('process-log', lines(5));
    await page(app, () => window.__SORVANE_PAGE__.showNotice('something'));
    await app.page.click('[data-action="clear-logs"]');
    assert.deepEqual(await counts(app), ['0', '0', '0']);
    assert.equal(await text(app, '#log-console'), 'No output yet. Launch the game or prepare shaders to stream live logs.');
    assert.equal(await text(app, '#topbar-meta'), '0 lines captured');
    assert.equal(await noticeText(app), '');

    await app.page.click('[data-action="open-logs"]');
    await app.waitForCall('open_logs');
    await until(app, () => document.querySelector('.notice-text')?.textContent === 'Opening the logs folder: not found');
    assert.deepEqual(app.callsTo('open_logs')[0].args, {});
  } finally {
    await app.close();
  }
});

test('rows: time, tag and message keep space between them', { timeout: 30_000 }, async () => {
  const app = await openConsole();
  try {
    await app.emit('process-log', [
      { source: 'stdout', text: 'OUT line' }, { source: 'stderr', text: 'ERR line' }, { source: 'launcher', text: 'SYS line' },
    ]);
    await until(app, () => document.querySelectorAll('#log-console .log-row').length === 3);
    // Per row, the space between the drawn text of one cell and the next, in CSS pixels.
    const spaces = await page(app, () => [...document.querySelectorAll('#log-console .log-row')].map((row) => {
      const extent = (cell) => {
        const range = document.createRange();
        range.selectNodeContents(cell);
        return range.getBoundingClientRect();
      };
      const [time, tag, msg] = ['.log-time', '.log-src', '.log-msg'].map((s) => extent(row.querySelector(s)));
      return [tag.left - time.right, msg.left - tag.right];
    }));
    for (const [i, [afterTime, afterTag]] of spaces.entries()) {
      assert.ok(afterTime >= 6, `row ${i}: ${afterTime.toFixed(1)} px between time and tag`);
      assert.ok(afterTag >= 6, `row ${i}: ${afterTag.toFixed(1)} px between tag and message`);
    }
  } finally {
    await app.close();
  }
});
