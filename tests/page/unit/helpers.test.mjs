// The page's pure helpers shared by the views, as tables of cases, imported straight from their modules.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { baseName, choiceLabel, escapeHtml, formatBytes, formatElapsed } from '../../../launcher/frontend/src/format.js';
import { isIntelGpu, isNvidiaOrUnknownGpu, shortGpuName } from '../../../launcher/frontend/src/gpu.js';

const HELPERS = { formatBytes, formatElapsed, baseName, shortGpuName, isNvidiaOrUnknownGpu, isIntelGpu, choiceLabel, escapeHtml };

const TABLES = {
  formatBytes: [
    [0, '0 B'], [1023, '1023 B'], [1024, '1 KiB'], [1536, '2 KiB'], [1024 ** 2 - 1, '1024 KiB'],
    [1024 ** 2, '1 MiB'], [1.25 * 1024 ** 2, '1.3 MiB'], [40 * 1024 ** 2, '40 MiB'], [1024 ** 3, '1 GiB'],
    [12 * 1024 ** 3, '12 GiB'], [1.5 * 1024 ** 3, '1.5 GiB'],
  ],
  formatElapsed: [
    [-5000, '00:00'], [999, '00:00'], [59_999, '00:59'], [60_000, '01:00'], [3_599_999, '59:59'],
    [3_600_000, '01:00:00'], [36_000_000 + 61_000, '10:01:01'],
  ],
  baseName: [
    ['C:\\Games\\GTA VI\\', 'GTA VI'], ['/home/p/mods/a.asi', 'a.asi'], ['D:/x\\y/z//', 'z'], ['name', 'name'],
    ['', ''], ['///', ''],
  ],
  shortGpuName: [
    ['NVIDIA GeForce RTX 4070 Ti SUPER', 'RTX 4070 Ti SUPER'],
    ['nvidia geforce  GTX 1080', 'GTX 1080'],
    ['AMD Radeon RX 7900 XTX', 'Radeon RX 7900 XTX'],
    ['Intel(R) Arc(TM) A770 Graphics', 'Intel Arc A770 Graphics'],
    ['Intel(R)   UHD   Graphics 770', 'Intel UHD Graphics 770'],
    ['XNVIDIA GeForce 1', 'XNVIDIA GeForce 1'],
  ],
  isNvidiaOrUnknownGpu: [
    ['', true], ['NVIDIA GeForce RTX 3080', true], ['Quadro RTX 4000', true], ['GTX 970', true],
    ['AMD Radeon RX 6800', false], ['Intel(R) Arc(TM) A750', false],
  ],
  isIntelGpu: [
    ['Intel(R) UHD Graphics', true], ['Arc A770', true], ['Search Graphics', false], ['AMD Radeon', false],
    ['NVIDIA GeForce RTX 4090', false],
  ],
  choiceLabel: [
    ['default', 'Auto'], ['performance', 'Perf'], ['ultra performance', 'Ultra Perf'], ['3x', '3×'],
    ['1920x1080', '1920×1080'], ['150%', '150%'], ['game', 'Game'], ['xess', 'XeSS'],
  ],
  escapeHtml: [
    [`<a href="x" title='y'>&</a>`, '&lt;a href=&quot;x&quot; title=&#39;y&#39;&gt;&amp;&lt;/a&gt;'],
    [null, ''], [undefined, ''], [42, '42'],
  ],
};

test('helpers give the texts the views show', () => {
  for (const [name, rows] of Object.entries(TABLES)) {
    assert.deepEqual(rows.map(([input]) => HELPERS[name](input)), rows.map(([, expected]) => expected), name);
  }
});

test('without a GPU name the short name waits for the hardware reply', () => {
  assert.deepEqual([shortGpuName(''), shortGpuName('  ', true), shortGpuName('', false)],
    ['No GPU reported', 'No GPU reported', 'Detecting…']);
});
