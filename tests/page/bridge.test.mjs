// The page's script interface (bridge.js) over both transports: the test bridge, and the desktop
// shell's script message handler (stood in for here by a fake `window.webkit.messageHandlers.sorvane`).

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { openPage, repoDir } from './lib/harness.mjs';

const bridgeSource = readFileSync(path.join(repoDir, 'launcher', 'frontend', 'src', 'bridge.js'), 'utf8');

// A page holding only the bridge module, with its exports put where the test can reach them.
const extraFiles = {
  '/bridge.html': {
    type: 'text/html',
    body: '<!doctype html><div id="region" data-drag-region><button id="btn">b</button><span id="pill">p</span></div>' +
      '<script type="module" src="/bridge-test.js"></script>',
  },
  '/bridge.js': { type: 'text/javascript', body: bridgeSource },
  '/bridge-test.js': {
    type: 'text/javascript',
    body: 'import * as bridge from "./bridge.js";\nwindow.__b = bridge;\nbridge.invoke("ready", {});\n',
  },
};

test('the test bridge: replies, plain-string errors, unknown commands and framework commands', async () => {
  const app = await openPage({
    path: '/bridge.html',
    extraFiles,
    waitFor: 'ready',
    handlers: {
      ready: () => null,
      echo: (args) => ({ got: args }),
      fails: () => {
        throw 'Reading /x: No such file or directory (os error 2)';
      },
      'plugin:dialog|open': ({ options }) => (options.multiple ? ['/a', '/b'] : '/a'),
    },
  });
  try {
    const page = app.page;
    assert.deepEqual(await page.evaluate(() => window.__b.invoke('echo', { n: 1 })), { got: { n: 1 } });
    assert.equal(await page.evaluate(() => window.__b.invoke('fails').catch((e) => e)),
      'Reading /x: No such file or directory (os error 2)');
    assert.equal(await page.evaluate(() => window.__b.invoke('nope').catch((e) => e)), 'Command nope not found');
    assert.deepEqual(await page.evaluate(() => window.__b.appWindow.innerSize()), { width: 1120, height: 740 });
    assert.deepEqual(await page.evaluate(() => window.__b.openDialog({ multiple: true })), ['/a', '/b']);
    await page.evaluate(() => window.__b.setWebviewZoom(1.15));
    assert.deepEqual(app.callsTo('plugin:webview|set_webview_zoom')[0].args, { value: 1.15 });

    // held replies settle when the test answers them
    const held = app.hold('slow');
    const pending = page.evaluate(() => window.__b.invoke('slow', { k: 1 }));
    const call = await held.next();
    assert.deepEqual(call.args, { k: 1 });
    call.resolve(42);
    assert.equal(await pending, 42);

    // events reach every listener in order; unlisten stops them
    await page.evaluate(async () => {
      window.__seen = [];
      window.__un = await window.__b.listen('process-log', (e) => window.__seen.push(e.payload));
    });
    assert.equal(await app.listenerCount('process-log'), 1);
    for (let i = 0; i < 5; i++) await app.emit('process-log', i);
    assert.deepEqual(await page.evaluate(() => window.__seen), [0, 1, 2, 3, 4]);

    // a press on a drag region moves the window; one on a button inside it does not; a double click maximizes
    await page.mouse.move(5, 5);
    await page.click('#pill');
    await page.click('#btn');
    await page.dblclick('#pill');
    assert.equal(app.callsTo('plugin:window|start_dragging').length, 2);
    assert.equal(app.callsTo('plugin:window|internal_toggle_maximize').length, 1);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

// The message handler of the desktop shell answers with {"ok": value} or {"error": text} and delivers
// events in batches through window.__SORVANE_EVENTS__.
function fakeShell() {
  window.__posted = [];
  window.webkit = {
    messageHandlers: {
      sorvane: {
        postMessage(text) {
          const { cmd, args } = JSON.parse(text);
          window.__posted.push(cmd);
          if (cmd === 'echo') return Promise.resolve(JSON.stringify({ ok: args }));
          if (cmd === 'broken') return Promise.reject(new Error('channel closed'));
          if (cmd === 'bare') return Promise.resolve('null');
          return Promise.resolve(JSON.stringify({ error: `Command ${cmd} not found` }));
        },
      },
    },
  };
}

test('the shell transport: reply envelopes, errors as strings and event batches', async () => {
  const app = await openPage({ path: '/bridge.html', extraFiles, backend: 'none', initScript: fakeShell, waitFor: null });
  try {
    const page = app.page;
    await page.waitForFunction(() => window.__b !== undefined);
    assert.deepEqual(await page.evaluate(() => window.__b.invoke('echo', { a: [1] })), { a: [1] });
    assert.equal(await page.evaluate(() => window.__b.invoke('x').catch((e) => e)), 'Command x not found');
    assert.equal(await page.evaluate(() => window.__b.invoke('broken').catch((e) => e)), 'channel closed');
    // an answer that is no envelope still settles the call
    assert.equal(await page.evaluate(() => window.__b.invoke('bare').catch((e) => e)),
      'The desktop shell sent a malformed answer');
    assert.deepEqual(await page.evaluate(async () => {
      const seen = [];
      const un = await window.__b.listen('process-status', (e) => seen.push(['a', e.payload]));
      await window.__b.listen('process-status', (e) => seen.push(['b', e.payload]));
      window.__SORVANE_EVENTS__([{ event: 'process-status', payload: 1 }, { event: 'other', payload: 0 },
        { event: 'process-status', payload: 2 }]);
      un();
      window.__SORVANE_EVENTS__([{ event: 'process-status', payload: 3 }]);
      return seen;
    }), [['a', 1], ['b', 1], ['a', 2], ['b', 2], ['b', 3]]);
  } finally {
    await app.close();
  }
});

test('settled waits for calls in flight', async () => {
  const app = await openPage({ path: '/bridge.html', extraFiles, waitFor: 'ready', handlers: { ready: () => null } });
  try {
    let answered = false;
    app.handle('slow', () => new Promise((r) => setTimeout(() => { answered = true; r(1); }, 200)));
    await app.page.evaluate(() => { window.__b.invoke('slow', {}); });
    await app.settled({ quiet: 20 });
    assert.ok(answered, 'settled returned only after the slow call was answered');
  } finally {
    await app.close();
  }
});

test('settled also returns while the page clock is paused', async () => {
  const app = await openPage({ path: '/bridge.html', extraFiles, waitFor: 'ready', clock: true, handlers: { ready: () => null } });
  try {
    await app.clock.pauseAt(Date.now() + 60000);
    await app.settled({ quiet: 20, timeout: 15_000 });
  } finally {
    await app.close();
  }
});
