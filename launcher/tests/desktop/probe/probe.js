// The shell probe's page: runs each check through the page script interface and reports one line per
// check ("name: result") with the probe's `report` command; then closes the window. The build bundles it
// with the page's script interface.

import { appWindow, invoke, listen, setWebviewZoom } from '../../../frontend/src/bridge.js';

const report = (line) => invoke('report', { line });
const outcome = (p) => p.then((v) => `ok ${JSON.stringify(v)}`, (e) => `error ${typeof e} ${e}`);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function run() {
  // browser storage lasts from one run to the next, also a write made just before the window closes
  const runs = Number(localStorage.getItem('probe.runs') ?? '0');
  localStorage.setItem('probe.runs', String(runs + 1));
  await report(`storage: runs=${runs} last=${localStorage.getItem('probe.last')}`);
  const seen = [];
  await listen('probe-event', (e) => seen.push(e.payload));
  const burst = await outcome(invoke('burst', { count: 500 }));
  // The events travel apart from the reply: wait for them (the limit guards against a hang).
  for (const end = Date.now() + 30_000; seen.length < 500 && Date.now() < end;) await sleep(10);
  await report(`burst: ${burst} events=${seen.length} ordered=${seen.every((v, i) => v === i)}`);

  await report(`refused: ${await outcome(invoke('plugin:window|set_title', { title: 'x' }))}`);
  await report(`unknown: ${await outcome(invoke('no_such_command', {}))}`);
  await report(`later: ${await outcome(invoke('later', {}))}`);
  await report(`dropped: ${await outcome(invoke('dropped', {}))}`);
  await report(`size: ${await outcome(appWindow.innerSize())}`);
  await report(`scale: ${await outcome(appWindow.scaleFactor())}`);
  await report(`maximized: ${await outcome(appWindow.isMaximized())}`);
  await report(`zoom: ${await outcome(setWebviewZoom(1.25))}`);
  await report(`bad zoom: ${await outcome(setWebviewZoom(-1))}`);
  await report(`fetch: ${await outcome(fetch('http://127.0.0.1:9/').then(() => 'loaded'))}`);
  const missing = await new Promise((resolve) => {
    const img = new Image();
    img.onload = () => resolve('loaded');
    img.onerror = () => resolve('no file');
    img.src = '/assets/nothing.png';
  });
  await report(`missing file: ${missing}`);

  window.open('sorvane://app/index.html');
  document.getElementById('away').click();
  location.href = 'https://example.com/';
  await sleep(500);
  await report(`still here: ${location.href}`);

  await report('closing');
  localStorage.setItem('probe.last', String(runs));
  await appWindow.close();
}

run().catch((e) => report(`probe failed: ${e}`));
