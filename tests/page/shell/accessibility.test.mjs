// axe-core (tests/page's lock file) over the six views, each Settings tab and the theme drawer, filled
// with typical content: no violation of any rule axe runs by default.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { test } from 'node:test';
import { SETTINGS_TABS } from '../../../launcher/frontend/src/settings-options.js';
import { VIEW_TABLE } from '../../../launcher/frontend/src/state.js';
import { modEntry, modList, openPanels, statuses } from '../panels/fixtures.mjs';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

const check = (id, status, fix = null) => ({ id, title: `Check ${id}`, status, detail: `${id} detail`, fix, admin: false, reboot: false });

// The violations axe finds in the document as it stands: "rule (impact): target" per offending node.
async function violations(app) {
  // Evaluated through the browser's debugging channel, so the page's script policy does not apply.
  if (!(await app.page.evaluate(() => typeof window.axe === 'object'))) await app.page.evaluate(axeSource);
  const found = await app.page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ['violations'] });
    return result.violations.flatMap((v) => v.nodes.map((n) => `${v.id} (${v.impact}): ${n.target.join(' ')}`));
  });
  return found;
}

test('axe finds no violation in any view, Settings tab or the theme drawer', { timeout: 120_000 }, async () => {
  const app = await openPanels({
    handlers: {
      pc_checks: () => [check('gpu', 'bad', 'Get a newer build'), check('driver', 'warn', 'Update driver'), check('ram', 'ok')],
      runtime_status: () => statuses(),
      list_mods: () => modList([modEntry('ReShade.asi'), modEntry('d3d12.dll', { enabled: false })]),
      hardware_info: () => ({ gpu: 'NVIDIA GeForce RTX 4070', vramBytes: 12 * 1024 ** 3 }),
    },
  });
  try {
    await app.emit('process-log', [
      { source: 'stdout', text: 'sorvane.exe started' },
      { source: 'stderr', text: 'warning: shader cache rebuilt' },
      { source: 'launcher', text: 'Starting play' },
    ]);
    const seen = {};
    for (const { id } of VIEW_TABLE) {
      await app.page.click(`#tab-${id}`);
      await app.settled();
      if (id === 'Settings') {
        for (const tab of SETTINGS_TABS) {
          await app.page.click(`#settings-tab-${tab.id}`);
          await app.settled();
          seen[`Settings/${tab.id}`] = await violations(app);
          if (tab.id === 'game') {
            await app.page.click('#palette-trigger');
            await app.settled();
            seen['theme drawer'] = await violations(app);
            await app.page.keyboard.press('Escape');
          }
        }
      } else {
        seen[id] = await violations(app);
      }
    }
    const expected = Object.fromEntries(Object.keys(seen).map((k) => [k, []]));
    assert.deepEqual(seen, expected);
  } finally {
    await app.close();
  }
});
