// Smoke test of the real launcher: its window under Xvfb shows the page, which calls bootstrap through
// the desktop shell; the page's close button ends the program with status 0; the start-up trace names its
// steps in order. The screenshot is kept as <build>/artifacts/launcher-window.png.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { buildDir } from '../lib/harness.mjs';
import { missingTools, runOnVirtualDisplay } from '../lib/xvfb.mjs';

const exe = path.join(buildDir, 'bin', 'sorvane-launcher');
const tools = ['xvfb-run', 'import', 'identify', 'xdotool'];
const missing = missingTools([exe, ...tools]);

// Inside the X server: start the launcher, wait for its page's first commands, take the screenshot. Each
// wait ends at the launcher's own signal; its limit only guards against a hang (a web view's start on a
// loaded machine can take many seconds).
const inner = `
set -u
"$LAUNCHER" >"$WORK/stdout.txt" 2>"$WORK/stderr.txt" &
pid=$!
deadline=$((SECONDS + 60))
while ((SECONDS < deadline)); do
  if grep -q "command bootstrap" "$WORK/stderr.txt" 2>/dev/null; then break; fi
  if ! kill -0 $pid 2>/dev/null; then break; fi
  sleep 0.1
done
# the page paints after its first replies; on a busy machine that can take a while
deadline=$((SECONDS + 60))
while ((SECONDS < deadline)); do
  sleep 0.5
  import -window root "$WORK/shot.png"
  if [ "$(identify -format %k "$WORK/shot.png")" -gt 500 ]; then break; fi
done
kill -0 $pid 2>/dev/null && echo running >"$WORK/alive.txt"
# the page's close button, at the right end of its top bar: the window closes and the program ends
xdotool mousemove 1098 27 click 1
deadline=$((SECONDS + 30))
while ((SECONDS < deadline)); do
  kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
if kill -0 $pid 2>/dev/null; then
  kill $pid 2>/dev/null
  echo "still running after the close button" >"$WORK/status.txt"
else
  wait $pid
  echo "status $?" >"$WORK/status.txt"
fi
exit 0
`;

test('the launcher window shows its page and the page reaches bootstrap', { skip: missing.length ? `missing: ${missing.join(', ')}` : false, timeout: 180_000 }, async () => {
  const work = mkdtempSync(path.join(tmpdir(), 'sorvane-smoke-'));
  try {
    const home = path.join(work, 'home');
    mkdirSync(home);
    writeFileSync(path.join(work, 'inner.sh'), inner);
    const env = {
      ...process.env,
      HOME: home,
      XDG_CONFIG_HOME: path.join(home, '.config'),
      XDG_DATA_HOME: path.join(home, '.local', 'share'),
      XDG_CACHE_HOME: path.join(home, '.cache'),
      SORVANE_TRACE_COMMANDS: '1',
      SORVANE_TRACE_STARTUP: '1',
      LAUNCHER: exe,
      WORK: work,
    };
    await runOnVirtualDisplay(work, env);
    const stderrFile = path.join(work, 'stderr.txt');
    const stderr = existsSync(stderrFile) ? readFileSync(stderrFile, 'utf8') : '(the launcher never started)';
    assert.match(stderr, /command bootstrap/, `the page called bootstrap; launcher stderr:\n${stderr}`);
    assert.ok(existsSync(path.join(work, 'alive.txt')), 'the launcher was still running when the screenshot was taken');
    // The start-up trace: each step once, in the order a start takes them, at growing times since the
    // process started.
    const steps = [...stderr.matchAll(/^\[sorvane\] startup (.+) (\d+\.\d)$/gm)].map((m) => [m[1], Number(m[2])]);
    const order = ['main', 'application description', 'display', 'main loop', 'update recovery', 'data folder', 'web view',
      'window', 'page file /index.html', 'page committed', 'bootstrap request', 'configuration read', 'bootstrap reply',
      'first paint'];
    const seen = steps.filter(([name]) => order.includes(name));
    assert.deepEqual(seen.map(([name]) => name), order, `the start-up steps; launcher stderr:\n${stderr}`);
    assert.ok(seen.every(([, ms], i) => ms > 0 && (i === 0 || ms >= seen[i - 1][1])), `growing times: ${JSON.stringify(seen)}`);
    assert.ok(existsSync(path.join(home, '.config', 'app.sorvane.launcher', 'webview')), 'the web view data folder exists');

    const shot = path.join(work, 'shot.png');
    const artifacts = path.join(buildDir, 'artifacts');
    mkdirSync(artifacts, { recursive: true });
    writeFileSync(path.join(artifacts, 'launcher-window.png'), readFileSync(shot));
    // A blank window has a handful of colours; the page with its hero image has thousands.
    const colours = Number(execFileSync('identify', ['-format', '%k', shot]).toString().trim());
    assert.ok(colours > 500, `the window is not blank (${colours} colours)`);
    assert.equal(readFileSync(path.join(work, 'status.txt'), 'utf8').trim(), 'status 0',
      'the close button ends the launcher with status 0');
  } finally {
    // The web view's helper processes may still be writing their caches for a moment after the launcher ends;
    // a folder left behind then must not hide the test's own outcome.
    try {
      rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    } catch (e) {
      console.error(`leaving ${work}: ${e.message}`);
    }
  }
});
