// Page test harness: opens the launcher's page in headless Chromium with a test back end in place of the
// desktop shell.
//
//   import { openPage } from '../lib/harness.mjs';
//   const app = await openPage({
//     handlers: {                                   // per-command handlers of the fake back end
//       bootstrap: () => bootstrapReply,            // return a value (or a promise of one) to resolve,
//       check_path: ({ key, path }) => '',          // throw (a string or an Error) to reject with its text
//     },
//     storage: { 'sorvane.setupSeen': '1' },        // localStorage before the page's first load
//     clock: true,                                  // Playwright's fake clock, installed before the load
//                                                   // (or { time: Date | number } to start it at a time,
//                                                   // { paused: true } to keep it still until the test moves it)
//     viewport: { width: 1120, height: 740 },       // the default
//     backend: 'fake',                              // or 'real': calls go to a launcher-host child process
//     hostEnv: {},                                  // with 'real': more environment for launcher-host
//     waitFor: 'bootstrap',                         // wait for this call before returning (null: don't)
//   });
//   (For the harness's own tests: `path` of the page to open, `extraFiles` {'/x.html': {type, body}} served
//   beside the page files, `initScript` run before the page, backend 'none' for no test bridge at all.)
//
//   app.page                      the Playwright Page (locators, keyboard, screenshots)
//   app.clock                     page.clock when `clock` was asked for (install, runFor, fastForward, ...)
//   app.calls                     every call so far: { cmd, args, at } in the order the page made them
//   app.callsTo(cmd)              the calls of one command
//   await app.waitForCall(cmd, { count = 1, timeout = 15000 })  resolves with the count-th call of cmd
//   app.handle(cmd, fn)           sets or replaces a handler; fn(args, call) -> value | promise; throw to fail
//   const held = app.hold(cmd)    holds back every later reply of cmd until the test answers it:
//     const call = await held.next()      the next held call: { cmd, args, resolve(value), reject(text) }
//     held.release()                      stop holding (calls already held stay held until answered)
//   await app.settled({ quiet = 100, timeout = 15000, or 60000 with the real back end })  waits until no call is in flight and none has
//                                 started for `quiet` ms (held calls count as in flight)
//   await app.emit(event, payload)        delivers an event to the page's listeners
//   await app.listenerCount(event)        how many `listen` subscriptions the page holds for event
//   app.errors                    page errors and console errors seen so far (strings)
//   await app.reload()            reloads the page (storage kept; the test bridge is put in place again)
//   await app.close()             closes the browser, the page server and a real back end
//
// Framework commands reach the handlers under the names listed at the top of
// launcher/frontend/src/bridge.js ("plugin:window|minimize", "plugin:dialog|open", ...). Unless a test
// sets its own, they answer as a restored 1120 × 740 window at scale 1 would, and the dialog is cancelled
// (null). A command without a handler is rejected with "Command {name} not found", as the launcher does.
//
// The real back end ('real'): the lead's launcher-host runs in a fresh temp folder with its own HOME,
// XDG_CONFIG_HOME and XDG_DATA_HOME (app.host.dir; app.host.stderr holds its standard error). The page's
// launcher commands go to it and its events reach the page; `handlers` still answer the commands they
// name (framework commands keep their defaults, since the host has no window).
//
// Where things are: the build folder is $SORVANE_BUILD_DIR (default <repo>/build/debug); the page is
// served from <build>/page with the policy of <build>/page-csp.txt; Chromium is /usr/lib/chromium/chromium
// (or $SORVANE_CHROMIUM, or chromium on PATH).

import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoDir = path.resolve(here, '..', '..', '..');
export const buildDir = path.resolve(process.env.SORVANE_BUILD_DIR || path.join(repoDir, 'build', 'debug'));
export const pageDir = path.join(buildDir, 'page');

const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.woff2': 'font/woff2',
};

export function chromiumPath() {
  const candidates = [process.env.SORVANE_CHROMIUM, '/usr/lib/chromium/chromium'];
  for (const dir of (process.env.PATH || '').split(':')) {
    if (dir) candidates.push(path.join(dir, 'chromium'));
  }
  for (const c of candidates) {
    if (c && existsSync(c)) return c;
  }
  throw new Error('Chromium is not installed (looked for /usr/lib/chromium/chromium and chromium on PATH)');
}

export function chromiumArgs() {
  const args = [
    '--headless',
    '--disable-gpu',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--no-first-run',
  ];
  if (typeof process.getuid === 'function' && process.getuid() === 0) args.push('--no-sandbox');
  return args;
}

// Serves the assembled page folder like the desktop shell's page scheme: the files with their content
// types and the content-security policy, anything else 404.
// `extraFiles`: { '/name': { type, body } } served beside the page files (test pages of the harness).
export async function startPageServer(dir = pageDir, extraFiles = {}) {
  if (!existsSync(path.join(dir, 'index.html'))) {
    throw new Error(`No assembled page in ${dir}: build the launcher first (or set SORVANE_BUILD_DIR)`);
  }
  const cspFile = path.join(path.dirname(dir), 'page-csp.txt');
  const csp = existsSync(cspFile) ? readFileSync(cspFile, 'utf8').trim() : '';
  const server = createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    let rel = '';
    try {
      rel = path.normalize(decodeURIComponent(url.pathname)).replace(/^[/\\]+/, '');
    } catch {
      // a malformed escape names no file
    }
    const file = path.join(dir, rel);
    const headers = { 'Cache-Control': 'no-store' };
    if (csp) headers['Content-Security-Policy'] = csp;
    if (url.pathname === '/favicon.ico') {
      // the browser's own request, not the page's: answered empty so it logs no error
      res.writeHead(204, headers);
      res.end();
      return;
    }
    const extra = extraFiles[url.pathname];
    if (extra) {
      headers['Content-Type'] = extra.type;
      res.writeHead(200, headers);
      res.end(extra.body);
      return;
    }
    if (!rel || !file.startsWith(dir + path.sep) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404, headers);
      res.end();
      return;
    }
    headers['Content-Type'] = contentTypes[path.extname(file)] || 'application/octet-stream';
    res.writeHead(200, headers);
    res.end(readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return {
    port,
    url: `http://127.0.0.1:${port}/index.html`,
    origin: `http://127.0.0.1:${port}`,
    close: () => new Promise((resolve) => server.close(() => resolve())),
  };
}

const frameworkDefaults = {
  'plugin:window|minimize': () => null,
  'plugin:window|toggle_maximize': () => null,
  'plugin:window|internal_toggle_maximize': () => null,
  'plugin:window|close': () => null,
  'plugin:window|is_maximized': () => false,
  'plugin:window|inner_size': () => ({ width: 1120, height: 740 }),
  'plugin:window|scale_factor': () => 1,
  'plugin:window|start_dragging': () => null,
  'plugin:webview|set_webview_zoom': () => null,
  'plugin:dialog|open': () => null,
  'plugin:clipboard|write_text': () => null,
};

function errorText(e) {
  if (typeof e === 'string') return e;
  if (e && typeof e.message === 'string') return e.message;
  return String(e);
}

// The page side of the test bridge, run before any page script.
function installBridge({ storage }) {
  if (storage && !sessionStorage.getItem('__sorvaneSeeded')) {
    try {
      for (const [k, v] of Object.entries(storage)) localStorage.setItem(k, v);
    } catch {
      // storage unavailable: the page copes
    }
    sessionStorage.setItem('__sorvaneSeeded', '1');
  }
  const listeners = new Map();
  let next = 1;
  window.__sorvaneTestEmit = (event, payload) => {
    for (const cb of [...(listeners.get(event)?.values() ?? [])]) {
      try {
        cb({ event, payload });
      } catch (e) {
        console.error(e);
      }
    }
  };
  window.__sorvaneTestListenerCount = (event) => listeners.get(event)?.size ?? 0;
  window.__SORVANE_TEST_BRIDGE__ = {
    invoke(cmd, args) {
      return window.__sorvaneTestInvoke(cmd, args ?? {}).then((answer) =>
        Object.prototype.hasOwnProperty.call(answer, 'error') ? Promise.reject(answer.error) : answer.ok,
      );
    },
    listen(event, callback) {
      if (!listeners.has(event)) listeners.set(event, new Map());
      const id = next++;
      listeners.get(event).set(id, callback);
      return window.__sorvaneTestListen(event).then(() => () => listeners.get(event)?.delete(id));
    },
  };
}

class HostProcess {
  constructor(extraEnv = {}) {
    const exe = path.join(buildDir, 'bin', 'launcher-host');
    if (!existsSync(exe)) throw new Error(`No launcher-host at ${exe}: build it first`);
    this.dir = mkdtempSync(path.join(tmpdir(), 'sorvane-page-'));
    const home = path.join(this.dir, 'home');
    const env = {
      ...process.env,
      HOME: home,
      XDG_CONFIG_HOME: path.join(home, '.config'),
      XDG_DATA_HOME: path.join(home, '.local', 'share'),
      ...extraEnv,
    };
    this.stderr = '';
    this.pending = new Map();
    this.nextId = 1;
    this.onEvent = () => {};
    this.child = spawn(exe, [], { cwd: this.dir, env, stdio: ['pipe', 'pipe', 'pipe'] });
    this.child.stderr.on('data', (d) => (this.stderr += d));
    // a host that has ended makes later calls fail (see call), not the test process
    this.child.stdin.on('error', () => {});
    let buffered = '';
    this.child.stdout.on('data', (d) => {
      buffered += d;
      let nl;
      while ((nl = buffered.indexOf('\n')) >= 0) {
        const line = buffered.slice(0, nl);
        buffered = buffered.slice(nl + 1);
        if (line.trim()) this.onLine(line);
      }
    });
    this.ended = false;
    this.exited = new Promise((resolve) => {
      this.child.on('exit', (code) => resolve(code));
      this.child.on('error', (e) => {
        this.stderr += `${e.message}\n`;
        resolve(null);
      });
    });
    this.exited.then((code) => {
      this.ended = true;
      for (const { reject } of this.pending.values()) reject(`launcher-host ended (status ${code}): ${this.stderr}`);
      this.pending.clear();
    });
  }

  onLine(line) {
    let msg;
    try {
      msg = JSON.parse(line);
    } catch {
      return;
    }
    if (Object.prototype.hasOwnProperty.call(msg, 'event')) {
      this.onEvent(msg.event, msg.payload);
      return;
    }
    const waiter = this.pending.get(msg.id);
    if (!waiter) return;
    this.pending.delete(msg.id);
    if (Object.prototype.hasOwnProperty.call(msg, 'error')) waiter.reject(msg.error);
    else waiter.resolve(msg.ok);
  }

  call(cmd, args) {
    if (this.ended) return Promise.reject(`launcher-host has ended: ${this.stderr}`);
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      this.child.stdin.write(JSON.stringify({ id, cmd, args }) + '\n');
    });
  }

  async close() {
    this.child.stdin.end();
    const timer = setTimeout(() => this.child.kill('SIGKILL'), 3000);
    await this.exited;
    clearTimeout(timer);
    rmSync(this.dir, { recursive: true, force: true });
  }
}

// Screenshots of the scrolled canvas, one a window-full from the top (at most `maxPages`), kept as
// <build>/artifacts/<name>.png, <name>-2.png, ...
export async function shootPages(app, name, maxPages) {
  const dir = path.join(buildDir, 'artifacts');
  mkdirSync(dir, { recursive: true });
  const canvas = app.page.locator('#canvas');
  await canvas.evaluate((el) => { el.scrollTop = 0; });
  for (let page = 1; page <= maxPages; page++) {
    await app.page.screenshot({ path: path.join(dir, `${name}${page > 1 ? `-${page}` : ''}.png`) });
    const more = await canvas.evaluate((el) => {
      if (el.scrollTop + el.clientHeight >= el.scrollHeight - 1) return false;
      el.scrollTop += el.clientHeight - 60;
      return true;
    });
    if (!more) break;
  }
}

export async function openPage(options = {}) {
  const {
    handlers = {},
    storage = null,
    clock = false,
    viewport = { width: 1120, height: 740 },
    backend = 'fake',
    hostEnv = {},
    waitFor = 'bootstrap',
    path: pagePath = '/index.html',
    extraFiles = {},
    initScript = null,
  } = options;

  // What is opened here is closed again when a later step fails, so a failed start leaves nothing running
  // that would keep the test file from ending.
  const server = await startPageServer(pageDir, extraFiles);
  let browser = null;
  let page;
  let host = null;
  try {
    browser = await chromium.launch({ executablePath: chromiumPath(), args: chromiumArgs(), headless: true });
    const context = await browser.newContext({ viewport });
    page = await context.newPage();
    host = backend === 'real' ? new HostProcess(hostEnv) : null;
  } catch (e) {
    if (browser) await browser.close().catch(() => {});
    await server.close();
    throw e;
  }
  const closeAll = async () => {
    await browser.close().catch(() => {});
    await server.close();
    if (host) await host.close();
  };

  const table = new Map(Object.entries({ ...frameworkDefaults, ...handlers }));
  const holds = new Map();
  const calls = [];
  const callWaiters = [];
  const errors = [];
  let inFlight = 0;
  const pending = new Set();  // the calls not answered yet, for the settled() message
  let lastActivity = Date.now();

  page.on('pageerror', (e) => errors.push(`pageerror: ${e.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(`console: ${m.text()}`);
  });

  const answer = async (cmd, args, call) => {
    const hold = holds.get(cmd);
    if (hold && hold.active) {
      return new Promise((resolve, reject) => hold.push({ cmd, args, resolve, reject: (t) => reject(t) }));
    }
    if (table.has(cmd)) return table.get(cmd)(args, call);
    if (host) return host.call(cmd, args);
    throw `Command ${cmd} not found`;
  };

  const app = {
    page,
    browser,
    calls,
    errors,
    clock: null,
    host: host ? { dir: host.dir, get stderr() { return host.stderr; } } : null,
    callsTo: (cmd) => calls.filter((c) => c.cmd === cmd),
    // The time limits of these waits guard against a hang; they are no speed limits. Page tests run many
    // browsers at once, beside other builds: a page may take seconds to come as far as its first call.
    waitForCall(cmd, { count = 1, timeout = 15_000 } = {}) {
      return new Promise((resolve, reject) => {
        const waiter = {
          check() {
            const found = calls.filter((c) => c.cmd === cmd);
            if (found.length >= count) {
              clearTimeout(waiter.timer);
              callWaiters.splice(callWaiters.indexOf(waiter), 1);
              resolve(found[count - 1]);
            }
          },
        };
        waiter.timer = setTimeout(() => {
          callWaiters.splice(callWaiters.indexOf(waiter), 1);
          reject(new Error(`The page made ${calls.filter((c) => c.cmd === cmd).length} call(s) of ${cmd}, expected ${count}`));
        }, timeout);
        callWaiters.push(waiter);
        waiter.check();
      });
    },
    // The real launcher does real work (copies, processes): on a busy machine it gets longer to answer.
    async settled({ quiet = 100, timeout = backend === 'real' ? 60_000 : 15_000 } = {}) {
      const end = Date.now() + timeout;
      for (;;) {
        // a round trip through the page lets calls it has just started reach the harness; it waits for one
        // task of the page's own, not a timer, so a paused fake clock cannot hold it up
        const roundTrip = page.evaluate(() => new Promise((r) => {
          const channel = new MessageChannel();
          channel.port1.onmessage = () => r();
          channel.port2.postMessage(null);
        }));
        roundTrip.catch(() => {});  // still reported below when it ends first
        let timer;
        try {
          await Promise.race([roundTrip, new Promise((r) => (timer = setTimeout(r, Math.max(0, end - Date.now()))))]);
        } finally {
          clearTimeout(timer);
        }
        if (inFlight === 0 && Date.now() - lastActivity >= quiet) return;
        if (Date.now() > end) {
          const names = [...pending].map((c) => c.cmd).join(', ');
          throw new Error(`The page still had ${inFlight} call(s) in flight after ${timeout} ms (${names})`);
        }
        await new Promise((r) => setTimeout(r, 10));
      }
    },
    handle(cmd, fn) {
      table.set(cmd, fn);
    },
    hold(cmd) {
      const queue = [];
      const waiting = [];
      const hold = {
        active: true,
        push(call) {
          const w = waiting.shift();
          if (w) w(call);
          else queue.push(call);
        },
        next() {
          const c = queue.shift();
          return c ? Promise.resolve(c) : new Promise((resolve) => waiting.push(resolve));
        },
        release() {
          hold.active = false;
          if (holds.get(cmd) === hold) holds.delete(cmd);
        },
      };
      holds.set(cmd, hold);
      return hold;
    },
    emit(event, payload) {
      return page.evaluate(([e, p]) => window.__sorvaneTestEmit(e, p), [event, payload ?? null]);
    },
    listenerCount(event) {
      return page.evaluate((e) => window.__sorvaneTestListenerCount(e), event);
    },
    async reload() {
      await page.reload();
    },
    close: closeAll,
  };

  if (host) host.onEvent = (event, payload) => app.emit(event, payload).catch(() => {});

  try {
    await page.exposeBinding('__sorvaneTestInvoke', async (_source, cmd, args) => {
      const call = { cmd, args, at: Date.now() };
      calls.push(call);
      inFlight++;
      pending.add(call);
      lastActivity = Date.now();
      for (const w of [...callWaiters]) w.check();
      try {
        const value = await answer(cmd, args, call);
        return { ok: value === undefined ? null : value };
      } catch (e) {
        return { error: errorText(e) };
      } finally {
        inFlight--;
        pending.delete(call);
        lastActivity = Date.now();
      }
    });
    await page.exposeBinding('__sorvaneTestListen', async (_source, event) => {
      calls.push({ cmd: 'listen', args: { event }, at: Date.now() });
      for (const w of [...callWaiters]) w.check();
      return null;
    });
    if (backend !== 'none') await page.addInitScript(installBridge, { storage });
    if (initScript) await page.addInitScript(initScript);

    if (clock) {
      if (!page.clock) throw new Error('This playwright-core has no fake clock');
      app.clock = page.clock;
      const start = typeof clock === 'object' && clock.time !== undefined ? clock.time : Date.now();
      await page.clock.install({ time: start });
      // A paused clock moves only when the test moves it, so the page's own timers cannot fire early on a
      // slow machine. The installed clock runs until it is paused, and it can only be paused at a time still
      // ahead of it: a minute on, before the page exists (no timer of the page can be due then).
      if (typeof clock === 'object' && clock.paused) await page.clock.pauseAt(new Date(start).getTime() + 60_000);
    }

    await page.goto(`${server.origin}${pagePath}`);
    if (waitFor) await app.waitForCall(waitFor);
  } catch (e) {
    await closeAll();
    throw e;
  }
  return app;
}
