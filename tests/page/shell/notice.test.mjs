// The notice line: view switches, line breaks, action buttons, escaping and dismissal.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { openReady, text } from './fixtures.mjs';

function showNotice(app, ...args) {
  return app.page.evaluate((a) => window.__SORVANE_PAGE__.showNotice(...a), args);
}

test('switching views clears an information notice and keeps an error notice', { timeout: 30_000 }, async () => {
  const app = await openReady();
  try {
    await showNotice(app, 'Settings saved');
    assert.equal(await app.page.isVisible('#notice'), true);
    await app.page.click('#tab-Settings');
    assert.equal(await app.page.isHidden('#notice'), true);

    await showNotice(app, 'Writing settings.ini failed', true);
    await app.page.click('#tab-Mods');
    await app.page.click('#tab-Console');
    assert.equal(await app.page.isVisible('#notice.error'), true);
    assert.equal(await text(app, '.notice-text'), 'Writing settings.ini failed');

    await app.page.click('.notice-close');
    assert.equal(await app.page.isHidden('#notice'), true);
  } finally {
    await app.close();
  }
});

test('a notice keeps its line breaks and shows one button per action, primary ones highlighted', { timeout: 30_000 }, async () => {
  const app = await openReady();
  try {
    await showNotice(app, 'First line\nSecond line', true, [
      { label: 'Apply missing fixes (2)', action: 'setup-apply-all', primary: true },
      { label: 'Open PC Setup', action: 'notice-open-setup' },
    ]);
    const box = await app.page.evaluate(() => {
      const el = document.querySelector('.notice-text');
      return { height: el.getBoundingClientRect().height, line: parseFloat(getComputedStyle(el).lineHeight) };
    });
    assert.equal(Math.round(box.height / box.line), 2);

    const buttons = await app.page.$$eval('#notice button', (list) => list.map((b) => ({
      text: b.textContent, cls: b.className, action: b.getAttribute('data-action'), label: b.getAttribute('aria-label'),
    })));
    assert.deepEqual(buttons, [
      { text: 'Apply missing fixes (2)', cls: 'btn sm primary', action: 'setup-apply-all', label: null },
      { text: 'Open PC Setup', cls: 'btn sm', action: 'notice-open-setup', label: null },
      { text: '', cls: 'notice-close', action: 'dismiss-notice', label: 'Dismiss notice' },
    ]);

    // A view's action runs from the notice (here: no fix to apply, then its summary); a shell action works.
    await app.page.click('#notice button[data-action="setup-apply-all"]');
    await app.page.waitForFunction(() => document.querySelector('.notice-text')?.textContent === 'Recommended fixes applied.');
    assert.equal(await app.page.getAttribute('#app-frame', 'data-tab'), 'Play');
    await showNotice(app, 'First line\nSecond line', true, [{ label: 'Open PC Setup', action: 'notice-open-setup' }]);
    await app.page.click('#notice button[data-action="notice-open-setup"]');
    assert.equal(await app.page.getAttribute('#app-frame', 'data-tab'), 'Setup');
    assert.equal(await app.page.isVisible('#notice.error'), true, 'the error notice survives the switch');
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('notice texts and action attributes are escaped, and an empty text clears the notice', { timeout: 30_000 }, async () => {
  const app = await openReady();
  try {
    await showNotice(app, '<img src=x id="evil">C:\\Mods\\"quoted" & \'single\'', false, [
      { label: '<b>bold</b>', action: 'x" data-tab="Console', primary: false },
    ]);
    assert.equal(await app.page.locator('#evil').count(), 0);
    assert.equal(await text(app, '.notice-text'), '<img src=x id="evil">C:\\Mods\\"quoted" & \'single\'');
    const action = app.page.locator('.notice-actions button');
    assert.equal(await action.textContent(), '<b>bold</b>');
    assert.equal(await action.getAttribute('data-action'), 'x" data-tab="Console');
    assert.equal(await action.getAttribute('data-tab'), null);
    await action.click();
    assert.equal(await app.page.getAttribute('#app-frame', 'data-tab'), 'Play', 'an unknown action does nothing');

    await showNotice(app, '');
    assert.equal(await app.page.isHidden('#notice'), true);
  } finally {
    await app.close();
  }
});
