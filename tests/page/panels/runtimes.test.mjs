// The Runtimes view with a fake launcher: the header and rows, installs with their progress rows, the
// status sequence against late replies, imports, failures, the folder dialog and the copy button.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { settingsIni } from '../shell/fixtures.mjs';
import { noticeText, openPanels, readyConfig, statuses, texts } from './fixtures.mjs';

const MIB = 1024 * 1024;

function rowState(app, id) {
  return app.page.evaluate((pkg) => {
    const row = document.querySelector(`[data-package-row="${pkg}"]`);
    const slot = row.querySelector('[data-role="progress"]');
    const bar = row.querySelector('[data-role="progress-bar"]');
    return {
      badge: row.querySelector('[data-role="badge"]').textContent,
      dot: row.querySelector('[data-role="dot"]').className,
      slot: slot.hidden ? null : {
        label: row.querySelector('[data-role="progress-label"]').textContent,
        percent: row.querySelector('[data-role="progress-percent"]').textContent,
        width: bar.style.width,
        indeterminate: bar.classList.contains('is-indeterminate'),
      },
    };
  }, id);
}

test('without a runtime path: 0/9, no rows, nothing to install and nothing asked of the launcher', async () => {
  const app = await openPanels({ view: 'Runtimes', config: readyConfig({ paths: { kelnExe: '' } }) });
  try {
    assert.equal(await app.page.textContent('#runtimes-pill'), '0/9 Verified');
    assert.equal(await app.page.getAttribute('#runtimes-pill .status-dot', 'class'), 'status-dot warn');
    assert.equal(await app.page.locator('[data-package-row]').count(), 0);
    assert.equal(await app.page.textContent('#runtimes-section .panel-empty'), 'Configure sorvane.exe first to inspect runtimes.');
    assert.equal(await app.page.textContent('.runtime-dir'), 'Configure sorvane.exe to set runtime directory');
    assert.equal(await app.page.isDisabled('[data-runtime="all"]'), true);
    assert.equal(await app.page.isDisabled('[data-open-runtime-folder=""]'), true);
    assert.equal(await app.page.locator('[data-action="copy-runtime-dir"]').count(), 0);
    assert.equal(app.callsTo('runtime_status').length, 0);
  } finally {
    await app.close();
  }
});

test('install all missing: id null, each package\'s progress in its row, then the fresh list', async () => {
  const app = await openPanels({ view: 'Runtimes', handlers: { runtime_status: () => statuses({ dlss: 'Missing', mfg: 'Missing', fsr: 'Installed' }) } });
  try {
    assert.equal(await app.page.textContent('#runtimes-pill'), '6/9 Verified');
    assert.equal(await app.page.textContent('#nav-badge-runtimes'), '3');
    assert.equal(await app.page.textContent('[data-runtime="all"]'), 'Install All Missing (2)');
    assert.deepEqual(await texts(app, '[data-package-row="fsr"] .item-note'), ['SHA-256 differs: fsr.dll']);
    assert.deepEqual(await texts(app, '[data-package-row="dlss"] .item-note'), ['Missing: dlss.dll']);
    assert.equal(await app.page.textContent('[data-package-row="fsr"] [data-runtime="fsr"]'), 'Repair');
    assert.equal(await app.page.locator('[data-package-row="sdl"] [data-runtime="sdl"]').count(), 0, 'no install button on a verified package');
    assert.equal(await app.page.textContent('[data-package-row="sdl"] .tag-folder'), '.\\');
    assert.equal(await app.page.textContent('[data-package-row="dlss"] .tag-folder'), 'dlss\\');
    assert.equal(await app.page.getAttribute('[data-package-row="sdl"] [data-open-runtime-folder]', 'title'), 'Open runtime folder');
    assert.equal(await app.page.getAttribute('[data-package-row="fsr"] [data-open-runtime-folder]', 'title'), 'Open /games/sorvane\\fsr');

    const held = app.hold('install_runtimes');
    await app.page.click('[data-runtime="all"]');
    const call = await held.next();
    assert.deepEqual(call.args, { kelnExe: '/games/sorvane/sorvane.exe', id: null });
    assert.equal(await app.page.isDisabled('[data-runtime="dlss"]'), true);
    assert.equal(await app.page.textContent('#rail-status-text'), 'Installing…');

    await app.emit('runtime-progress', { id: '', message: 'Preparing…', bytes: 0, total: null });
    assert.equal((await rowState(app, 'dlss')).slot, null, 'a progress naming no package shows in no row');
    await app.emit('runtime-progress', { id: 'dlss', message: 'nvngx_dlss.dll', bytes: 1 * MIB, total: 4 * MIB });
    assert.deepEqual(await rowState(app, 'dlss'), {
      badge: 'Downloading', dot: 'status-dot live',
      slot: { label: 'nvngx_dlss.dll · 1 MiB / 4 MiB', percent: '25%', width: '25%', indeterminate: false },
    });
    await app.emit('runtime-progress', { id: 'mfg', message: 'Downloading official archive', bytes: 3 * MIB, total: null });
    assert.equal((await rowState(app, 'dlss')).slot, null);
    assert.equal((await rowState(app, 'dlss')).badge, 'Missing');
    assert.deepEqual((await rowState(app, 'mfg')).slot,
      { label: 'Downloading official archive · 3 MiB', percent: '…', width: '34%', indeterminate: true });
    await app.emit('runtime-progress', { id: 'mfg', message: 'Verifying archive files', bytes: 9 * MIB, total: 8 * MIB });
    assert.equal((await rowState(app, 'mfg')).slot.percent, '100%');

    call.resolve(statuses({ fsr: 'Installed' }));
    await app.settled();
    assert.equal(await noticeText(app), 'Runtime installation complete.');
    assert.equal((await rowState(app, 'mfg')).slot, null);
    assert.equal((await rowState(app, 'mfg')).badge, 'SHA-256 Verified');
    assert.equal(await app.page.textContent('[data-runtime="all"]'), 'All Runtimes Verified');
    assert.equal(await app.page.isDisabled('[data-runtime="all"]'), true);
    assert.equal(await app.page.isDisabled('[data-runtime="fsr"]'), false);
  } finally {
    await app.close();
  }
});

test('a status refresh that started before an installation is dropped when it replies', async () => {
  const app = await openPanels({ view: 'Runtimes', handlers: { runtime_status: () => statuses({ xess: 'Missing' }) } });
  try {
    const status = app.hold('runtime_status');
    const install = app.hold('install_runtimes');
    await app.page.click('[data-action="refresh-runtimes"]');
    const refresh = await status.next();
    status.release();
    assert.equal(await app.page.isDisabled('[data-action="refresh-runtimes"]'), true);
    await app.page.click('[data-runtime="xess"]');
    const call = await install.next();
    assert.deepEqual(call.args, { kelnExe: '/games/sorvane/sorvane.exe', id: 'xess' });
    refresh.resolve(statuses({ xess: 'Missing', sdl: 'Missing' }));
    await app.page.waitForTimeout(100);
    assert.equal(await app.page.textContent('#runtimes-pill'), '8/9 Verified', 'the old reply changed nothing');
    assert.equal((await rowState(app, 'xess')).badge, 'Downloading');
    call.resolve(statuses());
    await app.settled();
    assert.equal(await app.page.textContent('#runtimes-pill'), '9/9 Verified');
    assert.equal(await app.page.getAttribute('#runtimes-pill .status-dot', 'class'), 'status-dot ok');
    assert.equal(await app.page.isHidden('#nav-badge-runtimes'), true);
  } finally {
    await app.close();
  }
});

test('imports: the file dialog, the reply, a cancelled dialog; a failed install shows its text and asks again quietly', async () => {
  let picked = null;
  const app = await openPanels({
    view: 'Runtimes',
    handlers: {
      runtime_status: () => statuses({ sdl: 'Missing' }),
      'plugin:dialog|open': () => picked,
      import_runtime: () => statuses(),
      install_runtimes: () => { throw 'Stop the current KELN operation before installing runtimes'; },
    },
  });
  try {
    await app.page.click('[data-runtime="import"][data-package="sdl"]');
    await app.settled();
    assert.deepEqual(app.callsTo('plugin:dialog|open')[0].args.options, {
      title: 'Import runtime files', multiple: true,
      filters: [{ name: 'Runtime files', extensions: ['dll', 'zip', 'nupkg', 'txt'] }],
    });
    assert.equal(app.callsTo('import_runtime').length, 0, 'a cancelled dialog sends nothing');

    picked = ['/downloads/SDL3.dll', '/downloads/LICENSE.txt'];
    await app.page.click('[data-runtime="import"][data-package="sdl"]');
    await app.settled();
    assert.deepEqual(app.callsTo('import_runtime')[0].args,
      { kelnExe: '/games/sorvane/sorvane.exe', id: 'sdl', files: picked });
    assert.equal(await noticeText(app), 'Verified and imported runtime files.');
    assert.equal(await app.page.textContent('#runtimes-pill'), '9/9 Verified');

    const refreshes = app.callsTo('runtime_status').length;
    app.handle('runtime_status', () => { throw 'quiet failure'; });
    await app.page.evaluate(() => window.__SORVANE_PAGE__.features.installRuntime('dlss'));
    await app.settled();
    assert.equal(await noticeText(app), 'Stop the current KELN operation before installing runtimes');
    assert.equal(app.callsTo('runtime_status').length, refreshes + 1, 'a silent refresh follows the failure');
    assert.equal(await app.page.textContent('#runtimes-pill'), '9/9 Verified', 'the old list stays');

    // A loud refresh shows its failure.
    await app.page.click('[data-action="refresh-runtimes"]');
    await app.settled();
    assert.equal(await noticeText(app), 'quiet failure');
  } finally {
    await app.close();
  }
});

test('installing is refused while a run is active; the folder dialog and the copy button', async () => {
  const app = await openPanels({
    view: 'Runtimes',
    handlers: {
      runtime_status: () => statuses({ dlss: 'Missing' }),
      'plugin:dialog|open': ({ options }) => {
        if (options.defaultPath === '/games/sorvane\\xess') throw 'No such folder';
        return '/somewhere/else';
      },
    },
  });
  try {
    await app.emit('process-status', { active: true, kind: 'play', message: '' });
    assert.equal(await app.page.isDisabled('[data-runtime="dlss"]'), true);
    await app.page.evaluate(() => window.__SORVANE_PAGE__.features.installRuntime('dlss'));
    assert.equal(app.callsTo('install_runtimes').length, 0);
    await app.emit('process-status', { active: false, kind: 'play', message: 'Run ended' });
    assert.equal(await app.page.isDisabled('[data-runtime="dlss"]'), false);

    await app.page.click('[data-open-runtime-folder=""]');
    await app.page.click('[data-package-row="dlss"] [data-open-runtime-folder]');
    await app.page.click('[data-package-row="xess"] [data-open-runtime-folder]');
    await app.settled();
    assert.deepEqual(app.callsTo('plugin:dialog|open').map((c) => [c.args.options.title, c.args.options.defaultPath]), [
      ['Runtime Directory — /games/sorvane', '/games/sorvane'],
      ['NVIDIA DLSS 310.5 — /games/sorvane', '/games/sorvane'],
      ['Intel XeSS 3.0.2 — /games/sorvane\\xess', '/games/sorvane\\xess'],
      ['Runtime Directory — /games/sorvane', '/games/sorvane'],
    ]);

    await app.page.click('[data-action="copy-runtime-dir"]');
    await app.settled();
    assert.deepEqual(app.callsTo('plugin:clipboard|write_text').map((c) => c.args.text), ['/games/sorvane']);
    assert.equal(await noticeText(app), 'Copied runtime directory path.');
  } finally {
    await app.close();
  }
});

test('the statuses reach the Settings view\'s upscaling tab, whose runtime offer installs through the view', async () => {
  const ini = settingsIni({ upscaler: 'xess' });
  const app = await openPanels({
    handlers: { load_settings: ini.load_settings, save_settings: ini.save_settings, runtime_status: () => statuses({ xess: 'Missing' }), install_runtimes: () => statuses() },
  });
  try {
    await app.page.click('#tab-Settings');
    await app.page.click('#settings-tab-upscaling');
    await app.page.click('[data-runtime="xess"]');
    await app.settled();
    assert.deepEqual(app.callsTo('install_runtimes')[0].args, { kelnExe: '/games/sorvane/sorvane.exe', id: 'xess' });
    assert.equal(await app.page.locator('[data-runtime="xess"]').count(), 0, 'the tab is drawn again once the package is there');
    assert.equal(await noticeText(app), 'Runtime installation complete.');
  } finally {
    await app.close();
  }
});
