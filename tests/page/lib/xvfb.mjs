// Runs `<work>/inner.sh` on a virtual X display of its own (xvfb-run, 1280 × 900 × 24) with `env`, and
// asserts that xvfb-run ended cleanly, naming its standard error when it did not.

import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';

export async function runOnVirtualDisplay(work, env) {
  let xvfbErr = '';
  const code = await new Promise((resolve) => {
    const child = spawn('xvfb-run', ['-a', '-f', path.join(work, 'Xauthority'), '-s', '-screen 0 1280x900x24', 'bash', path.join(work, 'inner.sh')], {
      env,
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    child.stderr.on('data', (d) => (xvfbErr += d));
    child.on('error', (e) => {
      xvfbErr += e.message;
      resolve(null);
    });
    child.on('exit', resolve);
  });
  assert.equal(code, 0, `xvfb-run ended cleanly; its standard error:\n${xvfbErr}`);
}

// Which of `needs` this machine lacks: a path that does not exist, or a command not on PATH.
export function missingTools(needs) {
  return needs.filter((t) => {
    if (t.includes('/')) return !existsSync(t);
    try {
      execFileSync('sh', ['-c', `command -v ${t}`], { stdio: 'ignore' });
      return false;
    } catch {
      return true;
    }
  });
}
