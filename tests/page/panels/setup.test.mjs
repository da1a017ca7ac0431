// The PC Setup view with a fake launcher: the checks pill and badge, the fixes (the preset applied by the
// page, the download links, apply-all), the DRAVIK migrate panel and the saves panel.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { settingsIni } from '../shell/fixtures.mjs';
import { GIB, foundProfile, noticeText, notFoundProfile, openPanels, readyConfig, texts } from './fixtures.mjs';

const check = (id, status, fix = null, extra = {}) => ({
  id, title: `Check ${id}`, status, detail: `${id} detail`, fix, admin: false, reboot: false, ...extra,
});

test('the preset fix follows the GPU memory: console, Native upscaling and textures, and always reports applied', { timeout: 90_000 }, async () => {
  const cases = [
    { vram: 6, console: 'series-s', settings: [{ upscaler_mode: 'quality' }, { texture_detail: '2 levels down' }] },
    { vram: 8, console: 'series-s', settings: [{ upscaler_mode: 'quality' }] },
    { vram: 12, console: null, settings: [] },
    { vram: null, console: null, settings: [] }, // no hardware information
  ];
  for (const c of cases) {
    const ini = settingsIni({ upscaler_mode: 'native', texture_detail: 'full' });
    const app = await openPanels({
      view: 'Setup',
      handlers: {
        load_settings: ini.load_settings,
        save_settings: ini.save_settings,
        pc_checks: () => [check('preset', 'warn', 'Apply preset')],
        hardware_info: c.vram === null ? () => { throw 'no adapter'; } : () => ({ gpu: 'GPU', vramBytes: c.vram * GIB }),
      },
    });
    try {
      const checksBefore = app.callsTo('pc_checks').length;
      await app.page.click('[data-fix="preset"]');
      await app.page.waitForFunction(() => document.querySelector('[data-check="preset"] .item-result'));
      await app.settled();
      const label = `${c.vram} GiB`;
      assert.deepEqual(app.callsTo('save_config').map((x) => x.args.config.launch.console), c.console ? [c.console] : [], label);
      assert.deepEqual(app.callsTo('save_settings').map((x) => x.args.changes), c.settings, label);
      assert.equal(await app.page.textContent('[data-check="preset"] .item-result'), 'Recommended settings applied.', label);
      assert.equal(app.callsTo('pc_fix').length, 0, label);
      assert.equal(app.callsTo('pc_checks').length, checksBefore + 1, `${label}: the checks run again after the fix`);
    } finally {
      await app.close();
    }
  }
});

test('apply all runs the launcher fixes in order, skips the links, goes on after a failure and asks for a restart', async () => {
  const app = await openPanels({
    view: 'Setup',
    handlers: {
      pc_checks: () => [
        check('gpu', 'bad', 'Get a newer build'), check('pagefile', 'bad', 'Set pagefile', { admin: true, reboot: true }),
        check('driver', 'warn', 'Update driver'), check('hags', 'warn', 'Turn on'), check('ram', 'ok'),
      ],
      open_link: () => null,
      pc_fix: ({ id }) => {
        if (id === 'pagefile') throw 'The administrator prompt was refused';
        return `${id} fixed`;
      },
    },
  });
  try {
    assert.equal(await app.page.textContent('#setup-pill'), '4 to look at');
    assert.equal(await app.page.textContent('#nav-badge-setup'), '4');
    assert.match(await app.page.textContent('#setup-checks-section .panel-sub'), /^Some fixes ask for administrator approval once\. Nothing changes/);
    assert.equal(await app.page.textContent('[data-action="setup-apply-all"]'), 'Apply all recommended (2)');
    assert.equal(await app.page.getAttribute('[data-fix="pagefile"]', 'title'), 'asks for admin · needs a restart');
    await app.page.click('[data-action="setup-apply-all"]');
    await app.page.waitForFunction(() => document.querySelector('#notice:not([hidden])'));
    await app.settled();
    assert.deepEqual(app.callsTo('pc_fix').map((c) => c.args.id), ['pagefile', 'hags']);
    assert.equal(app.callsTo('open_link').length, 0);
    assert.equal(await noticeText(app),
      'Recommended fixes applied. Restart Windows so the pagefile / GPU scheduling changes take effect.');
    assert.equal(await app.page.textContent('[data-check="pagefile"] .item-result'), 'The administrator prompt was refused');
    assert.equal(await app.page.textContent('[data-check="hags"] .item-result'), 'hags fixed');

    // The links open the download pages and leave no result line; Recheck clears the result lines.
    await app.page.click('[data-fix="driver"]');
    await app.settled();
    assert.deepEqual(app.callsTo('open_link').map((c) => c.args.name), ['nvidia-driver']);
    await app.page.click('[data-fix="gpu"]');
    await app.settled();
    assert.deepEqual(app.callsTo('open_link').map((c) => c.args.name), ['nvidia-driver', 'ashmoor-releases']);
    assert.equal(await app.page.locator('[data-check="driver"] .item-result').count(), 0);
    await app.page.click('[data-action="setup-recheck"]');
    await app.settled();
    assert.equal(await app.page.locator('.item-result').count(), 0);
  } finally {
    await app.close();
  }
});

test('checks in progress: the pill, a second Recheck does nothing, a failure keeps the list; all good hides the badge', async () => {
  let reply = [check('ram', 'ok'), check('hags', 'info')];
  const app = await openPanels({ handlers: { pc_checks: () => reply } });
  try {
    assert.equal(await app.page.isHidden('#nav-badge-setup'), true);
    const held = app.hold('pc_checks');
    await app.page.click('#tab-Setup');
    const first = await held.next();
    assert.equal(await app.page.textContent('#setup-pill'), 'Checking…');
    assert.equal(await app.page.isDisabled('[data-action="setup-recheck"]'), true);
    await app.page.click('[data-action="setup-recheck"]', { force: true });
    assert.equal(app.callsTo('pc_checks').length, 2);
    assert.deepEqual(Object.keys(first.args).sort(), ['config', 'console', 'texture']);
    assert.equal(first.args.console, 'series-x');
    assert.equal(first.args.texture, 'default');
    first.reject('PowerShell is not available');
    held.release();
    await app.settled();
    assert.equal(await noticeText(app), 'PowerShell is not available');
    assert.deepEqual(await texts(app, '.item-name'), ['Check ram', 'Check hags']);
    assert.equal(await app.page.textContent('#setup-pill'), 'All good');
    assert.equal(await app.page.textContent('[data-action="setup-apply-all"]'), 'Nothing to fix');
    assert.equal(await app.page.isDisabled('[data-action="setup-apply-all"]'), true);
    reply = [check('pagefile', 'bad', 'Set pagefile')];
    await app.page.click('[data-action="setup-recheck"]');
    await app.settled();
    assert.equal(await app.page.textContent('#nav-badge-setup'), '1');
    assert.equal(await app.page.isHidden('#nav-badge-setup'), false);
  } finally {
    await app.close();
  }
});

test('the migrate panel: options from the inspection, a picked folder resets them, and the import replaces the configuration', async () => {
  const imported = readyConfig({ paths: { gameDir: '/games/from-dravik' } });
  const app = await openPanels({
    view: 'Setup',
    handlers: {
      inspect_dravik_profile: ({ customDir }) => (customDir
        ? foundProfile({ autoDetected: false, sourceDir: customDir, saveSlots: 1, saveFiles: 1, saveBytes: 2048, hasBindingsIni: false })
        : foundProfile({ saveSlots: 0, saveFiles: 0 })),
      'plugin:dialog|open': () => '/mnt/old/app.vessik.dravik',
      import_from_dravik: () => ({ filesCopied: 3, backupPath: '/data/backup-before-dravik-import-20261219-063000', importedSections: ['Game saves (1 file)', 'settings.ini'], config: imported }),
    },
  });
  try {
    assert.equal(await app.page.textContent('#dravik-pill'), 'DRAVIK detected');
    const tile = (name) => app.page.locator(`[data-dravik-opt="${name}"]`);
    assert.equal(await tile('saves').isChecked(), false);
    assert.equal(await tile('saves').isDisabled(), true);
    assert.match(await app.page.textContent('#dravik-migrate-section'), /No save files detected/);
    await app.page.locator('.option-tile', { has: tile('settings') }).click();
    assert.equal(await tile('settings').isChecked(), false);

    await app.page.click('[data-action="dravik-browse"]');
    await app.settled();
    assert.deepEqual(app.callsTo('plugin:dialog|open').at(-1).args.options,
      { directory: true, title: 'Select your DRAVIK profile folder (e.g. app.vessik.dravik)' });
    assert.equal(app.callsTo('inspect_dravik_profile').at(-1).args.customDir, '/mnt/old/app.vessik.dravik');
    assert.equal(await app.page.textContent('#dravik-pill'), 'Folder ready');
    assert.deepEqual(await Promise.all(['saves', 'settings', 'bindings', 'launcherOptions'].map((n) => tile(n).isChecked())),
      [true, true, false, true]);
    assert.match(await app.page.textContent('#dravik-migrate-section'), /1 story slot · 1 file \(2 KiB\)/);

    const loads = app.callsTo('load_settings').length;
    await app.page.click('[data-action="dravik-import"]');
    await app.settled();
    assert.deepEqual(app.callsTo('import_from_dravik')[0].args.options, { saves: true, settings: true, bindings: false, launcherOptions: true });
    assert.equal(app.callsTo('import_from_dravik')[0].args.sourceDir, '/mnt/old/app.vessik.dravik');
    assert.equal(await noticeText(app), 'Imported from DRAVIK (3 files). Backup saved in /data/backup-before-dravik-import-20261219-063000.');
    assert.match(await app.page.textContent('.report-banner'), /Imported 3 files from DRAVIKGame saves \(1 file\) · settings\.iniSORVANE backup saved to: \/data\/backup/);
    assert.equal(await app.page.evaluate(() => window.__SORVANE_PAGE__.state.workingConfig.paths.gameDir), '/games/from-dravik');
    assert.ok(app.callsTo('load_settings').length > loads, 'settings are reloaded');

    app.handle('import_from_dravik', () => { throw 'None of the selected items were found in /mnt/old'; });
    await app.page.click('[data-action="dravik-import"]');
    await app.settled();
    assert.equal(await app.page.textContent('.report-banner'), 'Import failed: None of the selected items were found in /mnt/old');
    assert.equal(await noticeText(app), 'None of the selected items were found in /mnt/old');
  } finally {
    await app.close();
  }
});

test('the migrate panel without a profile, and with SORVANE\'s own folder picked', async () => {
  const app = await openPanels({ view: 'Setup', handlers: { inspect_dravik_profile: () => notFoundProfile } });
  try {
    assert.equal(await app.page.textContent('#dravik-pill'), 'Not found automatically');
    assert.match(await app.page.textContent('#dravik-migrate-section'),
      /No DRAVIK profile found at \/home\/player\/\.config\/app\.vessik\.dravik\. Use Pick DRAVIK folder to select it manually\./);
    assert.equal(await app.page.locator('[data-action="dravik-import"]').count(), 0);
    app.handle('inspect_dravik_profile', () => ({ ...foundProfile(), sameAsCurrent: true }));
    await app.page.click('[data-action="dravik-rescan"]');
    await app.settled();
    assert.equal(await app.page.textContent('#dravik-pill'), 'Same as SORVANE profile');
    assert.match(await app.page.textContent('#dravik-migrate-section'), /already SORVANE's own profile folder/);
  } finally {
    await app.close();
  }
});

test('the saves panel: import result lines, a picked folder without saves, and no panel without a data folder', async () => {
  const source = { dataDir: '/home/player/.local/share/Ashmoor/data', label: 'Ashmoor', slots: 2, newest: null };
  let sources = [source];
  const app = await openPanels({
    view: 'Setup',
    handlers: {
      find_saves: () => sources,
      import_saves: () => 'Imported 2 save files. Your previous SORVANE saves were kept in /games/data/7952987A/saves-backup-1.',
      'plugin:dialog|open': () => '/mnt/empty',
    },
  });
  try {
    assert.match(await app.page.textContent('#saves-section'), /2 saves.*\/home\/player\/\.local\/share\/Ashmoor\/data · newest unknown date/);
    await app.page.click('[data-action="saves-import"]');
    await app.settled();
    assert.deepEqual(app.callsTo('import_saves')[0].args, { source: source.dataDir, dataDir: '/games/data' });
    assert.match(await app.page.textContent('#saves-section .item-result'), /^Imported 2 save files\./);
    assert.equal(app.callsTo('find_saves').length, 2, 'the list is not searched again after an import');

    sources = [];
    await app.page.click('[data-action="saves-browse"]');
    await app.settled();
    assert.equal(app.callsTo('find_saves').at(-1).args.extra, '/mnt/empty');
    assert.equal(await noticeText(app), 'No saves found in that folder (looked for data\\7952987A\\saves).');
  } finally {
    await app.close();
  }

  const bare = await openPanels({ view: 'Setup', config: readyConfig({ paths: { dataDir: '' } }) });
  try {
    assert.equal(await bare.page.locator('#saves-section').count(), 0);
    assert.equal(bare.callsTo('find_saves').length, 0);
  } finally {
    await bare.close();
  }
});
