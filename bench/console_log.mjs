// Driven by bench/console_log.sh: the Console view of the launcher's page (test back end) taking log
// batches, against a bare page with the same stylesheet holding the same 8000 rows, which appends each
// batch as rows and drops as many from the top (the least any view can do; a full re-render of the rows is
// what the view must never do). Each batch is timed inside its page until the layout is done (the view's
// own handling plus the forced layout of the output), the two pages taking turns. Prints one line per pair,
// "<view seconds> <bare seconds>", then the page's memory.

import { openPage } from '../tests/page/lib/harness.mjs';
import { openReady } from '../tests/page/shell/fixtures.mjs';

const batches = Number(process.argv[2] || 200);
const batch = Number(process.argv[3] || 256);
const CAP = 8000;
const text = 'Sorvane runtime frame 00000 · 59.6 fps, 16.8 ms/frame · streaming 128 MiB of 4096 MiB';

const barePage = `<!doctype html>
<html lang="en" data-theme="sunset"><head><meta charset="UTF-8"><title>bare console</title>
<link rel="stylesheet" href="/assets/index-C9IqM2Sl.css"></head>
<body><div id="app"><div class="app-frame sor-shell" data-tab="Console"><main class="canvas is-console">
<section class="console-view"><div class="console-surface">
<div id="log-console" class="log-console" role="log" tabindex="0"></div>
</div></section></main></div></div></body></html>`;

const app = await openReady();
const bare = await openPage({ path: '/bare-console.html', extraFiles: { '/bare-console.html': { type: 'text/html; charset=utf-8', body: barePage } }, backend: 'none', waitFor: null });
try {
  await app.settled();
  await app.page.click('#tab-Console');
  const lines = (from, n) => Array.from({ length: n }, (_, i) => ({ source: (from + i) % 7 === 0 ? 'stderr' : 'stdout', text: `${text} #${from + i}` }));

  // Both start with the same 8000 rows.
  await app.page.evaluate((l) => window.__sorvaneTestEmit('process-log', l), lines(0, CAP));
  await bare.page.evaluate(([cap, sample]) => {
    const output = document.getElementById('log-console');
    window.__row = (entry) => {
      const row = document.createElement('div');
      row.className = 'log-row';
      row.setAttribute('data-source', entry.source);
      const time = document.createElement('span');
      time.className = 'log-time';
      time.textContent = '12:00:00';
      const tag = document.createElement('span');
      tag.className = 'log-src';
      tag.textContent = entry.source === 'stderr' ? 'ERR' : 'OUT';
      const msg = document.createElement('span');
      msg.className = 'log-msg';
      msg.textContent = entry.text;
      row.append(time, tag, msg);
      return row;
    };
    const fragment = document.createDocumentFragment();
    for (let i = 0; i < cap; i += 1) fragment.append(window.__row({ source: i % 7 === 0 ? 'stderr' : 'stdout', text: `${sample} #${i}` }));
    output.append(fragment);
    output.scrollTop = output.scrollHeight;
  }, [CAP, text]);

  const viewBatch = (l) => app.page.evaluate(async (batchLines) => {
    await new Promise((r) => requestAnimationFrame(() => r()));
    const t0 = performance.now();
    window.__sorvaneTestEmit('process-log', batchLines);
    void document.getElementById('log-console').scrollHeight;
    return (performance.now() - t0) / 1000;
  }, l);
  const bareBatch = (l) => bare.page.evaluate(async (batchLines) => {
    await new Promise((r) => requestAnimationFrame(() => r()));
    const output = document.getElementById('log-console');
    const t0 = performance.now();
    const fragment = document.createDocumentFragment();
    for (const entry of batchLines) fragment.append(window.__row(entry));
    output.append(fragment);
    for (let i = 0; i < batchLines.length; i += 1) output.firstElementChild.remove();
    output.scrollTop = output.scrollHeight;
    return (performance.now() - t0) / 1000;
  }, l);

  for (let i = 0; i < batches; i += 1) {
    const l = lines(CAP + i * batch, batch);
    let v;
    let b;
    if (i % 2 === 0) {
      v = await viewBatch(l);
      b = await bareBatch(l);
    } else {
      b = await bareBatch(l);
      v = await viewBatch(l);
    }
    console.log(`${v.toFixed(6)} ${b.toFixed(6)}`);
  }

  const rows = await app.page.evaluate(() => document.querySelectorAll('#log-console .log-row').length);
  const bareRows = await bare.page.evaluate(() => document.querySelectorAll('#log-console .log-row').length);
  const session = await app.page.context().newCDPSession(app.page);
  await session.send('HeapProfiler.collectGarbage');
  await session.send('Performance.enable');
  const { metrics } = await session.send('Performance.getMetrics');
  const metric = (name) => metrics.find((m) => m.name === name)?.value ?? 0;
  console.error(`rows shown: ${rows} (bare page ${bareRows}); page memory: JS heap ${(metric('JSHeapUsedSize') / 1024 ** 2).toFixed(1)} MiB used, ${metric('Nodes')} DOM nodes`);
} finally {
  await app.close();
  await bare.close();
}
