// The page against the real launcher logic: launcher-host answers the page's launcher commands.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { openPage } from './lib/harness.mjs';

test('bootstrap and the path checks are answered by launcher-host', async () => {
  const app = await openPage({ backend: 'real', storage: { 'sorvane.setupSeen': '1' } });
  try {
    const reply = await app.page.evaluate(() => window.__SORVANE_TEST_BRIDGE__.invoke('bootstrap', {}));
    assert.equal(reply.appVersion, '0.3.0-pre');
    assert.ok(reply.config && reply.config.paths, 'the reply carries the configuration');
    const missing = await app.page.evaluate(() =>
      window.__SORVANE_TEST_BRIDGE__.invoke('no_such_command', {}).catch((e) => e));
    assert.equal(missing, 'Command no_such_command not found');
  } finally {
    await app.close();
  }
});
