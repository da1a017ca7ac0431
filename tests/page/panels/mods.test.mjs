// The Mods view with a fake launcher: the list and its pill, add with the replace question, one changing
// request at a time, move arrows, failures, the environment switch and a runtime inside the game folder.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { modEntry, modList, noticeText, openPanels, texts } from './fixtures.mjs';

const threeMods = () => modList([
  modEntry('ReShade.asi', { position: 1 }), modEntry('FpsUnlocker.dll', { position: 2, size: 3 * 1024 * 1024 }),
  modEntry('Old.dll', { enabled: false }),
]);

test('the list: pill, load lines, arrows at the ends, a move, remove and all off', async () => {
  let list = threeMods();
  const app = await openPanels({
    view: 'Mods',
    handlers: {
      list_mods: () => list,
      move_mod: () => list,
      remove_mod: () => list,
      set_mods_off: ({ off }) => ({ ...list, allOff: off }),
    },
  });
  try {
    assert.equal(await app.page.textContent('#mods-pill'), '2 of 3 enabled');
    assert.deepEqual(await texts(app, '.mod-row .item-detail'),
      ['Loads 1 of 2 · 2 KiB', 'Loads 2 of 2 · 3 MiB', 'Disabled · not loaded · 2 KiB']);
    assert.deepEqual(await texts(app, '.mod-row .tag'), ['ASI', 'DLL', 'DLL']);
    const move = (name, dir) => app.page.locator(`[data-mod-move="${name}"][aria-label="Load ${name} ${dir}"]`);
    assert.equal(await move('ReShade.asi', 'earlier').isDisabled(), true);
    assert.equal(await move('ReShade.asi', 'later').isDisabled(), false);
    assert.equal(await move('FpsUnlocker.dll', 'later').isDisabled(), true);
    assert.equal(await app.page.locator('[data-mod-move="Old.dll"]').count(), 0, 'a disabled mod has no arrows');

    await move('FpsUnlocker.dll', 'earlier').click();
    await app.settled();
    assert.deepEqual(app.callsTo('move_mod')[0].args, { config: app.callsTo('list_mods')[0].args.config, name: 'FpsUnlocker.dll', position: 1 });

    await app.page.click('[data-mod-remove="Old.dll"]');
    await app.settled();
    assert.equal(app.callsTo('remove_mod')[0].args.name, 'Old.dll');
    assert.equal(await noticeText(app), 'Removed Old.dll. The file was moved to mods\\removed.');

    await app.page.click('[data-action="mods-all-off"]');
    await app.settled();
    assert.deepEqual(app.callsTo('set_mods_off').map((c) => c.args.off), [true]);
    assert.equal(await app.page.textContent('#mods-pill'), 'All mods are off');
    assert.equal(await app.page.getAttribute('#mods-pill .status-dot', 'class'), 'status-dot warn');
    await app.page.click('[data-action="mods-all-on"]');
    await app.settled();
    assert.deepEqual(app.callsTo('set_mods_off').map((c) => c.args.off), [true, false]);

    list = modList();
    await app.page.click('[data-action="mods-refresh"]');
    await app.settled();
    assert.equal(await app.page.textContent('#mods-pill'), 'No mods installed');
    assert.equal(await app.page.textContent('#mods-section .panel-empty'),
      'No mods yet. Use “Add mod…” to copy a .dll or .asi file into the mods folder.');
  } finally {
    await app.close();
  }
});

test('adding a mod named like an installed one asks first (letter case ignored) and replaces only on Replace', async () => {
  let picked = '/downloads/reshade.ASI';
  const app = await openPanels({
    view: 'Mods',
    handlers: { list_mods: threeMods, add_mod: threeMods, 'plugin:dialog|open': () => picked },
  });
  try {
    await app.page.click('[data-action="mods-add"]');
    await app.settled();
    assert.deepEqual(app.callsTo('plugin:dialog|open')[0].args.options, {
      title: 'Add a mod (only from a source you trust)', multiple: false, filters: [{ name: 'Mods', extensions: ['dll', 'asi'] }],
    });
    assert.match(await app.page.textContent('#mods-section'), /reshade\.ASI is already installed\. Replace it\? The old copy is moved to mods\\removed\./);
    assert.equal(app.callsTo('add_mod').length, 0);
    await app.page.click('[data-action="mods-replace-cancel"]');
    assert.equal(await app.page.locator('[data-action="mods-replace"]').count(), 0);

    await app.page.click('[data-action="mods-add"]');
    await app.settled();
    await app.page.click('[data-action="mods-replace"]');
    await app.settled();
    assert.deepEqual(app.callsTo('add_mod').map((c) => [c.args.source, c.args.overwrite]), [[picked, true]]);
    assert.equal(await noticeText(app), 'Added reshade.ASI. It loads the next time the game starts.');
    assert.equal(await app.page.locator('[data-action="mods-replace"]').count(), 0);

    picked = '/downloads/New.dll';
    await app.page.click('[data-action="mods-add"]');
    await app.settled();
    assert.deepEqual(app.callsTo('add_mod').map((c) => [c.args.source, c.args.overwrite]), [['/downloads/reshade.ASI', true], [picked, false]]);
  } finally {
    await app.close();
  }
});

test('one changing request at a time; a list load while it is in flight wins; a failure reloads the list', async () => {
  const app = await openPanels({ view: 'Mods', handlers: { list_mods: threeMods } });
  try {
    const held = app.hold('set_mod_enabled');
    await app.page.click('.switch:has([data-mod-toggle="ReShade.asi"])');
    const first = await held.next();
    assert.deepEqual([first.args.name, first.args.enabled], ['ReShade.asi', false]);
    assert.equal(await app.page.isDisabled('[data-mod-toggle="FpsUnlocker.dll"]'), true);
    await app.page.click('.switch:has([data-mod-toggle="FpsUnlocker.dll"])', { force: true });
    await app.page.evaluate(() => document.querySelector('[data-mod-toggle="Old.dll"]').dispatchEvent(new Event('change', { bubbles: true })));
    assert.equal(app.callsTo('set_mod_enabled').length, 1, 'nothing else is sent while the first is in flight');
    first.resolve(modList([modEntry('FpsUnlocker.dll', { position: 1 }), modEntry('ReShade.asi', { enabled: false }), modEntry('Old.dll', { enabled: false })]));
    await app.settled();
    assert.equal(await app.page.textContent('#mods-pill'), '1 of 3 enabled');
    assert.equal(await app.page.isDisabled('[data-mod-toggle="FpsUnlocker.dll"]'), false);

    // A Refresh while a change is in flight: the change's reply is dropped.
    await app.page.click('.switch:has([data-mod-toggle="FpsUnlocker.dll"])');
    const second = await held.next();
    await app.page.click('[data-action="mods-refresh"]');
    await app.page.waitForFunction(() => document.querySelector('#mods-pill').textContent === '2 of 3 enabled');
    second.resolve(modList());
    await app.settled();
    assert.equal(await app.page.textContent('#mods-pill'), '2 of 3 enabled');

    held.release();
    app.handle('set_mod_enabled', () => { throw 'FpsUnlocker.dll is not a mod in /games/sorvane/mods'; });
    const loads = app.callsTo('list_mods').length;
    await app.page.click('.switch:has([data-mod-toggle="FpsUnlocker.dll"])');
    await app.settled();
    assert.equal(await noticeText(app), 'FpsUnlocker.dll is not a mod in /games/sorvane/mods');
    assert.equal(app.callsTo('list_mods').length, loads + 1);
    assert.equal(await app.page.isChecked('[data-mod-toggle="FpsUnlocker.dll"]'), true, 'the switch shows the folder as it is');
  } finally {
    await app.close();
  }
});

test('the environment switch, a runtime inside the game folder and an unreadable folder', async () => {
  const app = await openPanels({ view: 'Mods', handlers: { list_mods: () => ({ ...threeMods(), envOff: true }) } });
  try {
    assert.equal(await app.page.textContent('#mods-pill'), 'All mods are off');
    assert.match(await app.page.textContent('#mods-section'),
      /KELN_NO_MODS=1 is set\. No mod loads until you remove that environment variable and restart the launcher\./);

    app.handle('list_mods', () => ({ ...threeMods(), gameFolder: '/games/gta6' }));
    await app.page.click('[data-action="mods-refresh"]');
    await app.settled();
    assert.match(await app.page.textContent('#mods-section'), /Read only\. sorvane\.exe is inside the game folder, where Sorvane never writes\./);
    for (const selector of ['[data-action="mods-add"]', '[data-action="mods-all-off"]', '[data-mod-remove="Old.dll"]',
      '[data-mod-toggle="Old.dll"]', '[data-mod-move="ReShade.asi"][data-mod-position="2"]']) {
      assert.equal(await app.page.isDisabled(selector), true, selector);
    }
    assert.equal(await app.page.isDisabled('[data-action="mods-folder"]'), false);

    app.handle('list_mods', () => { throw 'Reading /games/sorvane/mods: Permission denied'; });
    await app.page.click('[data-action="mods-refresh"]');
    await app.settled();
    assert.equal(await app.page.textContent('#mods-pill'), 'Mods unavailable');
    assert.equal(await app.page.textContent('#mods-section .panel-empty'), 'Reading /games/sorvane/mods: Permission denied');
    assert.equal(await app.page.isDisabled('[data-action="mods-add"]'), true);
    assert.equal(await app.page.isDisabled('[data-action="mods-folder"]'), true);
  } finally {
    await app.close();
  }
});
