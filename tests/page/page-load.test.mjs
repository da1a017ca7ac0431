// The assembled page loads under its content-security policy and starts by asking for bootstrap.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { openPage } from './lib/harness.mjs';

test('the page loads, calls bootstrap and breaks no policy', async () => {
  const app = await openPage({ handlers: { bootstrap: () => { throw 'no back end here'; } } });
  try {
    assert.equal(app.callsTo('bootstrap').length, 1);
    assert.ok(await app.page.locator('#app').count(), 'the page has its #app element');
    const violations = app.errors.filter((e) => /Content Security Policy/i.test(e));
    assert.deepEqual(violations, []);
  } finally {
    await app.close();
  }
});
