// The Settings view against launcher-host: the rows come from the launcher's option table, and changes
// made in the view reach the game's settings.ini, edited line by line.

import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { openPage } from '../lib/harness.mjs';

test('changes in the view are written into settings.ini, keeping the lines the launcher does not own, and launch options into the configuration', { timeout: 90_000 }, async () => {
  const app = await openPage({ backend: 'real', storage: { 'sorvane.setupSeen': '1' } });
  try {
    await app.waitForCall('hardware_info', { timeout: 30_000 });
    const dataDir = await app.page.evaluate(() => window.__SORVANE_PAGE__.state.workingConfig.paths.dataDir);
    assert.ok(dataDir, 'the default configuration names a data folder');
    const file = path.join(dataDir, '7952987A', 'settings.ini');
    mkdirSync(path.dirname(file), { recursive: true });
    writeFileSync(file, '; my notes\n[picture]\nupscaler = fsr   # keep\nhdr = on\n');

    // The pill's "Saved" text fades after a while; on a busy machine it may be gone before it is read, so
    // every text the pill shows is recorded as it appears.
    await app.page.evaluate(() => {
      window.__pillTexts = [];
      new MutationObserver(() => {
        const text = document.querySelector('#settings-sync-pill')?.textContent;
        if (text && window.__pillTexts.at(-1) !== text) window.__pillTexts.push(text);
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    const pillShowed = (text) => app.page.evaluate((t) => window.__pillTexts.includes(t), text);

    await app.page.click('#tab-Settings');
    await app.page.click('#settings-tab-upscaling');
    await app.page.waitForSelector('[data-seg-key="upscaler"][data-seg-value="fsr"][aria-pressed="true"]');

    await app.page.click('[data-seg-key="upscaler"][data-seg-value="dlss"]');
    await app.page.waitForFunction(() => window.__SORVANE_PAGE__.save.saveCount === 0);
    await app.page.click('#settings-tab-graphics');
    await app.page.click('[data-seg-key="hdr"][data-seg-value="default"]');
    await app.page.waitForFunction(() => window.__SORVANE_PAGE__.save.saveCount === 0);
    await app.page.click('#settings-tab-advanced');
    await app.page.click('#advanced-disclosure summary');
    await app.page.selectOption('#setting-water_quality', 'high');
    await app.page.waitForFunction(() => window.__SORVANE_PAGE__.save.saveCount === 0);
    await app.settled();

    assert.deepEqual(app.callsTo('save_settings').map((c) => c.args.changes),
      [{ upscaler: 'dlss' }, { hdr: 'default' }, { water_quality: 'high' }]);
    assert.equal(readFileSync(file, 'utf8'),
      '; my notes\n[picture]\nupscaler = dlss   # keep\n\n[untested]\nwater_quality = high\n');
    assert.ok(await pillShowed('Saved · Water quality: High'));
    assert.equal(await app.page.inputValue('#setting-water_quality'), 'high');

    // A launch option goes to launcher-config.json.
    await app.page.fill('#option-streamBudget', '3072');
    await app.page.press('#option-streamBudget', 'Tab');
    await app.page.waitForFunction(() => window.__SORVANE_PAGE__.save.saveCount === 0);
    await app.settled();
    const configPath = await app.page.evaluate(() => window.__SORVANE_PAGE__.state.bootstrapReply.configPath);
    const config = JSON.parse(readFileSync(configPath, 'utf8'));
    assert.equal(config.launch.streamBudget, 3072);
    assert.ok(await pillShowed('Saved · Stream Budget: 3072'));
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});
