// Pure rules of the PC Setup and Runtimes views: the recommended preset by GPU memory, the checks that
// "Apply all" fixes, the runtime folder and how an installation's progress reads.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { packageFolder, progressDisplay, runtimeFolder, verifiedPill } from '../../../launcher/frontend/src/runtime-view-rules.js';
import { checksPill, counted, fixableChecks, recommendedPreset } from '../../../launcher/frontend/src/setup-rules.js';

const GIB = 1024 ** 3;

test('recommended preset at the edges of the memory bands', () => {
  const cases = [
    [0, null], [-1, null], [undefined, null],
    [1, { console: 'series-s', texture: '2 levels down' }],
    [7 * GIB - 1, { console: 'series-s', texture: '2 levels down' }],
    [7 * GIB, { console: 'series-s', texture: null }],
    [11 * GIB - 1, { console: 'series-s', texture: null }],
    [11 * GIB, null],
  ];
  for (const [bytes, want] of cases) assert.deepEqual(recommendedPreset(bytes), want, String(bytes));
});

test('apply all leaves out the download links and checks without a fix; the pill counts bad and warn', () => {
  const checks = [
    { id: 'gpu', fix: 'x', status: 'bad' }, { id: 'a', fix: 'x', status: 'warn' }, { id: 'driver', fix: 'x', status: 'warn' },
    { id: 'b', fix: null, status: 'bad' }, { id: 'c', fix: 'y', status: 'info' },
  ];
  assert.deepEqual(fixableChecks(checks).map((c) => c.id), ['a', 'c']);
  assert.deepEqual(checksPill(checks, false), { dot: 'warn', text: '4 to look at' });
  assert.deepEqual(checksPill([], false), { dot: 'hollow', text: 'Not checked' });
  assert.deepEqual(checksPill(checks, true).text, 'Checking…');
  assert.deepEqual([counted(0, 'file'), counted(1, 'file'), counted(2, 'story slot')], ['0 files', '1 file', '2 story slots']);
});

test('runtime folder and package folders', () => {
  assert.equal(runtimeFolder('C:\\Games\\Sorvane\\sorvane.exe'), 'C:\\Games\\Sorvane');
  assert.equal(runtimeFolder('/games/s/sorvane.exe'), '/games/s');
  assert.equal(runtimeFolder('C:\\a/b\\sorvane.exe'), 'C:\\a/b');
  assert.equal(runtimeFolder('sorvane.exe'), '');
  assert.equal(runtimeFolder(''), '');
  assert.equal(packageFolder('C:\\S', 'dlss'), 'C:\\S\\dlss');
  assert.equal(packageFolder('C:\\S', ''), 'C:\\S');
});

test('progress: sizes, percentages capped at 100 and an indeterminate bar without a total', () => {
  const MIB = 1024 * 1024;
  const cases = [
    [{ message: 'Preparing…', bytes: 0, total: null }, { label: 'Preparing…', percentText: '…', fill: null }],
    [{ message: 'a', bytes: 2 * MIB, total: null }, { label: 'a · 2 MiB', percentText: '…', fill: null }],
    [{ message: 'a', bytes: 0, total: 0 }, { label: 'a', percentText: '…', fill: null }],
    [{ message: 'a', bytes: 1, total: 3 }, { label: 'a · 1 B / 3 B', percentText: '33%', fill: 33 }],
    [{ message: 'a', bytes: 5 * MIB, total: 4 * MIB }, { label: 'a · 5 MiB / 4 MiB', percentText: '100%', fill: 100 }],
  ];
  for (const [progress, want] of cases) assert.deepEqual(progressDisplay(progress), want, JSON.stringify(progress));
  assert.deepEqual(verifiedPill([]), { dot: 'warn', text: '0/9 Verified' });
  assert.deepEqual(verifiedPill([{ status: 'Verified' }, { status: 'Installed' }]), { dot: 'warn', text: '1/2 Verified' });
  assert.deepEqual(verifiedPill([{ status: 'Verified' }]), { dot: 'ok', text: '1/1 Verified' });
});
