// Driven by bench/console_log.sh: opens the page with the test back end on the Console view, sends the
// lines as process-log batches from inside the page (so the harness's round trips are not timed), and
// prints the per-batch times, the time of a full rebuild of the rows at the cap, and the page's memory.

import { openReady } from '../tests/page/shell/fixtures.mjs';

const lines = Number(process.argv[2] || 100000);
const batch = Number(process.argv[3] || 256);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
}

const app = await openReady();
try {
  await app.settled();
  await app.page.click('#tab-Console');
  const times = await app.page.evaluate(async ([total, size]) => {
    const out = [];
    const text = 'Sorvane runtime frame 00000 · 59.6 fps, 16.8 ms/frame · streaming 128 MiB of 4096 MiB';
    for (let sent = 0; sent < total; sent += size) {
      const n = Math.min(size, total - sent);
      const batchLines = Array.from({ length: n }, (_, i) => ({ source: i % 7 === 0 ? 'stderr' : 'stdout', text: `${text} #${sent + i}` }));
      const t0 = performance.now();
      window.__sorvaneTestEmit('process-log', batchLines);
      out.push(performance.now() - t0);
      // let the page paint between batches, as the launcher's batches arrive at most every 60 ms
      await new Promise((r) => requestAnimationFrame(() => r()));
    }
    return out;
  }, [lines, batch]);

  const rebuilds = await app.page.evaluate(async () => {
    const out = [];
    const pill = document.querySelector('[data-log-filter="all"]');
    for (let i = 0; i < 9; i += 1) {
      const t0 = performance.now();
      pill.click();
      void document.getElementById('log-console').scrollHeight;
      out.push(performance.now() - t0);
      await new Promise((r) => requestAnimationFrame(() => r()));
    }
    return out;
  });

  const session = await app.page.context().newCDPSession(app.page);
  await session.send('HeapProfiler.collectGarbage');
  await session.send('Performance.enable');
  const { metrics } = await session.send('Performance.getMetrics');
  const metric = (name) => metrics.find((m) => m.name === name)?.value ?? 0;
  const rows = await app.page.evaluate(() => document.querySelectorAll('#log-console .log-row').length);

  console.log(`batches: ${times.length}, median ${median(times).toFixed(2)} ms, p95 ${percentile(times, 0.95).toFixed(2)} ms, max ${Math.max(...times).toFixed(2)} ms`);
  console.log(`full rebuild at the cap: median ${median(rebuilds).toFixed(2)} ms`);
  console.log(`rows shown: ${rows}; page memory: JS heap ${(metric('JSHeapUsedSize') / 1024 ** 2).toFixed(1)} MiB used of ${(metric('JSHeapTotalSize') / 1024 ** 2).toFixed(1)} MiB, ${metric('Nodes')} DOM nodes`);
  console.log(`MEDIANS ${(median(times) / 1000).toFixed(6)} ${(median(rebuilds) / 1000).toFixed(6)}`);
} finally {
  await app.close();
}
