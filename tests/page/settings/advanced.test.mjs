// The Advanced tab: search across its sections, the "Untested Title Graphics" disclosure, Ctrl+K and the
// focus and caret while typing.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { noticeText } from '../shell/fixtures.mjs';
import { openSettings, rows } from './fixtures.mjs';

async function search(app, text) {
  await app.page.fill('#setting-search', text);
  await app.settled();
}

function view(app) {
  return app.page.evaluate(() => ({
    sections: [...document.querySelectorAll('#settings-content .settings-section-title')].map((t) => t.textContent),
    open: document.getElementById('advanced-disclosure')?.open ?? null,
    sub: document.querySelector('#advanced-disclosure .settings-section-sub')?.textContent ?? '',
    empty: document.querySelector('.settings-empty')?.textContent ?? '',
    clearHidden: document.getElementById('search-clear').hidden,
  }));
}

// What a row is found by, as the player sees it: its group or section, key, label, description, choices.
function rowTexts(app) {
  return app.page.evaluate(() => [...document.querySelectorAll('#settings-content .setting-row')].map((r) => {
    const group = r.closest('.advanced-group')?.querySelector('.advanced-group-title').textContent ?? '';
    const choices = [...r.querySelectorAll('option, .seg-btn')].map((o) => o.value || o.dataset.segValue || '').join(' ');
    return { key: r.dataset.rowKey, text: `${group} ${r.dataset.rowKey} ${r.textContent} ${choices}`.toLowerCase() };
  }));
}

test('search: every word must occur; sections without matches leave; empty search restores the disclosure', { timeout: 60_000 }, async () => {
  const app = await openSettings({ tab: 'advanced' });
  try {
    assert.equal(await app.page.getAttribute('#setting-search', 'placeholder'), 'Filter advanced & engine settings…');
    assert.equal(await app.page.getAttribute('[data-action="reload-settings"]', 'title'), 'Reload settings.ini from disk');
    const all = (await rows(app)).length;
    assert.deepEqual(await view(app), { sections: ['Engine & Performance Tuning', 'Overrides', 'Untested Title Graphics'],
      open: false, sub: `${all - 18} raw engine settings · host effect untested`, empty: '', clearHidden: true });

    await search(app, 'reflection  WATER');
    const found = await rowTexts(app);
    assert.ok(found.length > 0);
    for (const r of found) assert.ok(r.text.includes('reflection') && r.text.includes('water'), r.key);
    assert.ok(found.some((r) => r.key === 'water_reflection_ssr'));
    assert.ok(!found.some((r) => r.key === 'mirror_quality' && !r.text.includes('water')));
    assert.deepEqual(await view(app), { sections: ['Untested Title Graphics'], open: true,
      sub: `${found.length} raw engine settings · host effect untested`, empty: '', clearHidden: false });

    // The engine section is found by its own words, a launch option by its choice labels.
    await search(app, 'tuning budget');
    assert.deepEqual((await rows(app)).map((r) => r.key), ['streamBudget', 'cardBudget', 'texturePolicy']);
    assert.deepEqual((await view(app)).sections, ['Engine & Performance Tuning']);
    await search(app, 'Default (on)');
    assert.deepEqual((await rows(app)).map((r) => r.key), ['rainBarriers']);

    await search(app, 'zzz nothing');
    assert.equal((await view(app)).empty, 'No advanced settings match “zzz nothing”.');
    assert.equal((await rows(app)).length, 0);

    // The clear button empties the search, keeps the focus in the box and shows the disclosure as left.
    await app.page.click('#search-clear');
    await app.settled();
    assert.equal(await app.page.inputValue('#setting-search'), '');
    assert.equal(await app.page.evaluate(() => document.activeElement.id), 'setting-search');
    assert.deepEqual(await view(app), { sections: ['Engine & Performance Tuning', 'Overrides', 'Untested Title Graphics'],
      open: false, sub: `${all - 18} raw engine settings · host effect untested`, empty: '', clearHidden: true });
    assert.equal((await rows(app)).length, all);

    // Left open, it is open again after a search.
    await app.page.click('#advanced-disclosure summary');
    await app.settled();
    await search(app, 'vehicle');
    await search(app, '');
    assert.equal((await view(app)).open, true);
    await app.page.click('#settings-tab-graphics');
    await app.page.click('#settings-tab-advanced');
    assert.equal((await view(app)).open, true, 'kept across tab changes');

    // "Reload INI" reads the file again and says so.
    app.ini.water_quality = 'ultra';
    await app.page.click('[data-action="reload-settings"]');
    await app.settled();
    assert.equal(await noticeText(app), 'Reloaded settings.ini from disk.');
    assert.equal(await app.page.inputValue('#setting-water_quality'), 'ultra');
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('typing keeps the focus and caret in the box; Ctrl+K opens the search from another view', { timeout: 60_000 }, async () => {
  const app = await openSettings({ tab: 'graphics' });
  try {
    await app.page.click('#tab-Play');
    await app.page.keyboard.press('Control+k');
    await app.page.waitForFunction(() => document.activeElement && document.activeElement.id === 'setting-search');
    assert.equal(await app.page.getAttribute('#settings-tab-advanced', 'aria-selected'), 'true');

    await app.page.keyboard.type('wter');
    await app.page.keyboard.press('ArrowLeft');
    await app.page.keyboard.press('ArrowLeft');
    await app.page.keyboard.press('ArrowLeft');
    await app.page.keyboard.type('a');
    await app.settled();
    const caret = await app.page.evaluate(() => {
      const el = document.activeElement;
      return { id: el.id, value: el.value, start: el.selectionStart };
    });
    assert.deepEqual(caret, { id: 'setting-search', value: 'water', start: 2 });
    assert.ok((await rows(app)).some((r) => r.key === 'water_quality'));
    // The search survives a trip to another view.
    await app.page.click('#tab-Play');
    await app.page.click('#tab-Settings');
    assert.equal(await app.page.inputValue('#setting-search'), 'water');
  } finally {
    await app.close();
  }
});
