// The tab strip and the Console rows in the real web view: WebKitGTK draws text wider than Chromium, so the
// page tests' browser cannot show whether the six tabs fit or the row's cells keep apart. The layout probe
// (launcher/tests/desktop/probe/layout.js) draws the launcher's frame and Console view with its stylesheet
// and fonts, both count pills shown, at the window's automatic interface size, and reports what it
// measured; the screenshots are kept as <build>/artifacts/tab-strip-<width>x<height>.png.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { buildDir } from '../lib/harness.mjs';
import { missingTools, runOnVirtualDisplay } from '../lib/xvfb.mjs';

const probe = path.join(buildDir, 'tests', 'desktop_layout_probe');
const missing = missingTools([probe, 'xvfb-run', 'import']);

// Inside the X server: start the probe, wait for its last line (or its end), take the screenshot, end it.
const inner = `
set -u
"$PROBE" "$WORK/webview" "$WIDTH" "$HEIGHT" >"$WORK/stdout.txt" 2>"$WORK/stderr.txt" &
pid=$!
for i in $(seq 1 600); do
  if grep -q -e "^measured" -e "^probe failed" "$WORK/stdout.txt" 2>/dev/null; then break; fi
  if ! kill -0 $pid 2>/dev/null; then break; fi
  sleep 0.1
done
import -window root "$WORK/shot.png"
kill $pid 2>/dev/null
wait $pid 2>/dev/null
exit 0
`;

async function measure(width, height) {
  const work = mkdtempSync(path.join(tmpdir(), 'sorvane-tabs-'));
  try {
    writeFileSync(path.join(work, 'inner.sh'), inner);
    const env = { ...process.env, HOME: work, PROBE: probe, WORK: work, WIDTH: String(width), HEIGHT: String(height), NO_AT_BRIDGE: '1' };
    await runOnVirtualDisplay(work, env);
    const out = readFileSync(path.join(work, 'stdout.txt'), 'utf8');
    const err = existsSync(path.join(work, 'stderr.txt')) ? readFileSync(path.join(work, 'stderr.txt'), 'utf8') : '';
    assert.match(out, /^measured$/m, `the probe measured the strip; its output:\n${out}\nstandard error:\n${err}`);
    if (existsSync(path.join(work, 'shot.png'))) {
      const artifacts = path.join(buildDir, 'artifacts');
      mkdirSync(artifacts, { recursive: true });
      writeFileSync(path.join(artifacts, `tab-strip-${width}x${height}.png`), readFileSync(path.join(work, 'shot.png')));
    }
    return out;
  } finally {
    try {
      rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    } catch (e) {
      console.error(`leaving ${work}: ${e.message}`);
    }
  }
}

test('every tab fits and the Console cells keep apart in the real web view, from the smallest window up', { skip: missing.length ? `missing: ${missing.join(', ')}` : false, timeout: 180_000 }, async () => {
  for (const [width, height] of [[860, 580], [1120, 740]]) {
    const out = await measure(width, height);
    const cut = /^tabs cut: (.*); strip (\d+) of (\d+)$/m.exec(out);
    assert.ok(cut, `${width}×${height}: a measurement line in\n${out}`);
    assert.equal(cut[1], 'none', `${width}×${height}: no tab reaches past the strip\n${out}`);
    assert.ok(Number(cut[2]) <= Number(cut[3]), `${width}×${height}: the strip's content fits its box\n${out}`);
    const rows = /^console rows: (\d+), narrowest space (-?\d+) px$/m.exec(out);
    assert.ok(rows && Number(rows[1]) === 3, `${width}×${height}: three Console rows measured\n${out}`);
    assert.ok(Number(rows[2]) >= 6, `${width}×${height}: time, tag and message keep apart\n${out}`);
  }
});
