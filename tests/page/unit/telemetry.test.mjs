// What the page reads out of run output, the shader drawer's numbers, the crash notices and the log
// store, imported straight from their modules.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { crashNotice } from '../../../launcher/frontend/src/crash-notice.js';
import { LOG_CAP, copyText, createLogStore, lineCategory } from '../../../launcher/frontend/src/log-store.js';
import {
  emptyRuntimeTelemetry, emptyShaderCounters, parseTelemetryLine, runtimeLine, shaderDrawerModel,
} from '../../../launcher/frontend/src/telemetry.js';

function fresh() {
  return { session: { startedAt: 0, fps: null, frameMs: null }, runtime: emptyRuntimeTelemetry(), shaders: emptyShaderCounters() };
}

function readLines(kind, lines) {
  const records = fresh();
  for (const line of lines) parseTelemetryLine(line, kind, records);
  return records;
}

test('play-run lines: frame rate, runtime markers and the runtime line', () => {
  const cases = [
    // [lines, expected session {fps, frameMs}, expected runtime line]
    [['59.6 fps, 16.8 ms/frame'], { fps: 59.6, frameMs: 16.8 }, 'Workers … · Game async waiting · ReBAR writes not observed'],
    [['[perf] 144 FPS'], { fps: 144, frameMs: null }, 'Workers … · Game async waiting · ReBAR writes not observed'],
    [['Sorvane runtime workers=6', 'Sorvane runtime async_work=observed'], { fps: null, frameMs: null },
      'Workers 6 · Game async off (worker limit) · ReBAR writes not observed'],
    [['Sorvane runtime workers=5', 'Sorvane runtime async_work=observed'], { fps: null, frameMs: null },
      'Workers 5 · Game async active · ReBAR writes not observed'],
    [['Sorvane runtime workers=4', 'Sorvane runtime async_work=disabled'], { fps: null, frameMs: null },
      'Workers … · Game async off · ReBAR writes not observed'],
    [['sorvane runtime workers=7'], { fps: null, frameMs: null }, 'Workers … · Game async waiting · ReBAR writes not observed'],
    [['title queue calls run in order on keln-submit-ahead', 'KELN_REBAR_FAST_PATH: x cpu_detile=true'], { fps: null, frameMs: null },
      'Workers … · Game async waiting · ReBAR writes not observed · Submit ahead active · CPU detiling requested'],
  ];
  for (const [lines, session, line] of cases) {
    const r = readLines('play', lines);
    assert.deepEqual({ fps: r.session.fps, frameMs: r.session.frameMs }, session, lines.join(' | '));
    assert.equal(runtimeLine(r.runtime), line, lines.join(' | '));
  }
});

test('ReBAR writes count only for a direct flag of exactly 1 and a share above zero in place', () => {
  const cases = [
    ['KELN_HEAP_DIRECT=1 uploads 42.5 % in place', true],
    ['KELN_OBJECT_DIRECT=1 (12 % in place)', true],
    ['KELN_HEAP_DIRECT=1 0.0 % in place', false],
    ['KELN_HEAP_DIRECT=1 0 % in place, 00 % in place', false],
    ['KELN_HEAP_DIRECT=1 0.0 % in place then 3 % in place', true],
    ['KELN_HEAP_DIRECT=0 42 % in place', false],
    ['KELN_HEAP_DIRECT=10 42 % in place', false],
    ['42 % in place KELN_HEAP_DIRECT=1', false],
    ['KELN_HEAP_DIRECT=1 42% in place', false],
  ];
  for (const [line, direct] of cases) assert.equal(readLines('play', [line]).runtime.direct, direct, line);
});

test('shader counters: progress, cached, pipelines and their running sum; nothing outside their run kind', () => {
  const r = readLines('shaders', [
    'PROGRESS 10/400', 'programs 20 translated of 500', 'containers 3 (2 duplicates skipped)', 'cache hits: 7',
    '12 pipelines', '12 pipelines',
  ]);
  assert.deepEqual(r.shaders, { translated: 20, total: 500, cached: 7, pipelines: 24, pipelineSum: 24 });
  parseTelemetryLine('pipelines=30', 'shaders', r);
  assert.equal(r.shaders.pipelines, 30);
  assert.equal(readLines('shaders', ['containers 3 (1 duplicate skipped)']).shaders.cached, 1);
  // both progress forms on one line: the later rule wins
  assert.equal(readLines('shaders', ['PROGRESS 1/2 programs 5 translated of 9']).shaders.total, 9);

  assert.equal(readLines('shaders', ['59.6 fps, 16.8 ms/frame']).session.fps, null);
  assert.deepEqual(readLines('play', ['PROGRESS 10/400', '12 pipelines']).shaders, emptyShaderCounters());
  assert.deepEqual(readLines(null, ['59.6 fps']).session.fps, null);
  assert.deepEqual(parseTelemetryLine('nothing here', 'shaders', fresh()), { live: false, shaders: false });
});

test('shader drawer numbers: the status wins over the counted values', () => {
  const counters = { ...emptyShaderCounters(), translated: 10, total: 400, cached: 1234, pipelines: 24 };
  const model = shaderDrawerModel({ kind: 'shaders', active: true, message: 'Preparing shaders', done: 50, total: 200 }, counters);
  assert.equal(model.message, 'Translating shaders · 50 / 200');
  assert.equal(model.percentText, '25%');
  assert.equal(model.fill, 25);
  assert.equal(model.translated, '50 / 200');
  assert.equal(model.cached, (1234).toLocaleString());

  const counted = shaderDrawerModel({ message: 'Preparing shaders', done: null, total: null }, counters);
  assert.equal(counted.message, 'Translating shaders · 10 / 400');
  assert.equal(counted.percentText, '3%');

  const cases = [
    ['', 'Scanning game shader archives (~1–2 min on first pass)…'],
    ['  PREPARING SHADERS ', 'Scanning game shader archives (~1–2 min on first pass)…'],
    ['Starting Prepare Shaders', 'Scanning game shader archives (~1–2 min on first pass)…'],
    ['Game running', 'Game running'],
  ];
  for (const [message, shown] of cases) {
    const m = shaderDrawerModel({ message }, emptyShaderCounters());
    assert.deepEqual([m.message, m.percentText, m.fill, m.known, m.translated], [shown, '…', 34, false, '—'], message);
  }
  // done beyond total is capped; a total of 0 is not known
  assert.equal(shaderDrawerModel({ done: 300, total: 200 }, emptyShaderCounters()).percentText, '100%');
  assert.equal(shaderDrawerModel({ done: 5, total: 0 }, emptyShaderCounters()).known, false);
});

const logsAction = { label: 'Open Logs Folder', action: 'open-logs', primary: false };
const setupAction = { label: 'Open PC Setup', action: 'notice-open-setup', primary: false };
const graphicsAction = { label: 'Open Graphics Settings', action: 'notice-open-graphics', primary: false };

function notice(message, { pcChecks = [], values = {}, consoleProfile = 'series-s' } = {}) {
  return crashNotice(message, { pcChecks, settingValue: (k) => values[k] ?? 'default', consoleProfile });
}

test('crash notices by cause', () => {
  const pagefileFix = { id: 'pagefile', title: 'Pagefile', status: 'bad', detail: 'Pagefile is 2 GB.', fix: 'pagefile-auto' };
  const withFix = notice('Runtime failed: os error 1455', { pcChecks: [pagefileFix] });
  assert.equal(withFix.text, 'Windows ran out of virtual memory / pagefile (os error 1455): Pagefile is 2 GB. Click below to set your pagefile to System Managed, then restart Windows.');
  assert.deepEqual(withFix.actions.map((a) => [a.label, a.primary]),
    [['Set Pagefile to System Managed', true], ['Open PC Setup', false], ['Open Logs Folder', false]]);

  const warned = notice('The paging file is too small', { pcChecks: [{ id: 'pagefile', title: 'Pagefile', status: 'warn', detail: 'Only 4 GB free.', fix: '' }] });
  assert.equal(warned.text, 'Windows ran out of virtual memory / pagefile (os error 1455): Commit limit was exhausted. Only 4 GB free.');
  assert.deepEqual(warned.actions, [setupAction, logsAction]);
  assert.equal(notice('os error 1455').text, 'Windows ran out of virtual memory / pagefile (os error 1455): Commit limit was exhausted. Free up 20+ GB on your Windows drive (or add a pagefile on another SSD) and close browsers/heavy apps.');

  for (const message of ['DXGI_ERROR_DEVICE_REMOVED 0x887A0005', 'GPU driver reset', 'exit 0xC0000409']) {
    assert.deepEqual(notice(message), { text: message, actions: [{ ...logsAction, primary: true }, graphicsAction] }, message);
  }

  const checks = [
    { id: 'gpu', title: 'GPU', status: 'bad', fix: 'x' },
    { id: 'hags', title: 'Hardware scheduling', status: 'warn', fix: 'hags-on' },
    { id: 'game-mode', title: 'Game Mode', status: 'warn', fix: 'game-mode-on' },
  ];
  const vram = notice('Out of VRAM while streaming', { pcChecks: checks });
  assert.equal(vram.text, 'Out of video memory: 2 PC Setup fixes are not applied yet (Hardware scheduling, Game Mode). Apply them below and try again.');
  assert.deepEqual(vram.actions, [{ label: 'Apply missing fixes (2)', action: 'setup-apply-all', primary: true }, setupAction, logsAction]);
  assert.match(notice('out of vram', { pcChecks: [checks[1]] }).text, /: 1 PC Setup fix is not applied yet \(Hardware scheduling\)/);

  const advice = notice('out of vram', {
    pcChecks: [{ id: 'ram', title: 'Memory', status: 'warn', fix: '' }, { id: 'disk', title: 'Disk', status: 'bad' }],
    values: { frame_generation: '2x', upscaler_mode: 'quality' },
    consoleProfile: 'series-x',
  });
  assert.equal(advice.text, 'Out of video memory: your PC Setup checks already pass. To reduce GPU memory pressure: '
    + 'lower Texture Detail (-1 or -2); try Frame Generation Off; lower Upscaler Mode to Balanced or Performance; '
    + 'try Series S profile to cut VRAM usage; check Memory, Disk in PC Setup; '
    + 'close browsers and overlays (Discord, GeForce Experience, RivaTuner). If it keeps happening, share your logs from Open Logs Folder.');
  assert.deepEqual(advice.actions, [{ ...graphicsAction, primary: true }, logsAction]);
  assert.equal(notice('out of vram', { values: { texture_detail: '1 level down', frame_generation: 'off', upscaler_mode: 'balanced' } }).text,
    'Out of video memory: your PC Setup checks already pass. To reduce GPU memory pressure: close browsers and overlays (Discord, GeForce Experience, RivaTuner). If it keeps happening, share your logs from Open Logs Folder.');

  assert.deepEqual(notice('Runtime exited with code 3', { pcChecks: checks }).actions.map((a) => a.action),
    ['setup-apply-all', 'notice-open-setup', 'open-logs']);
  assert.deepEqual(notice('Runtime exited with code 3'), { text: 'Runtime exited with code 3', actions: [logsAction] });
});

test('log categories: shader tool lines after a play run, every line of a shaders run', () => {
  const cases = [
    ['PROGRESS 1/2', 'play', 'shaders'], ['  programs 12 translated', 'play', 'shaders'], ['containers 4', null, 'shaders'],
    ['DXIL ok', 'play', 'shaders'], ['DXIL', 'play', 'game'], ['replaced 3 shaders', 'play', 'shaders'],
    ['PROGRESS', 'play', 'game'], ['progress 1/2', 'play', 'shaders'], ['programs x', 'play', 'game'],
    ['Game running', 'shaders', 'shaders'], ['hello', 'play', 'game'],
  ];
  for (const [text, kind, category] of cases) assert.equal(lineCategory(text, kind), category, `${text} (${kind})`);
});

test('the log store keeps the newest lines up to its cap, with counts that follow', () => {
  const store = createLogStore();
  const line = (i, text = `line ${i}`) => ({ source: 'stdout', text });
  store.append(Array.from({ length: LOG_CAP }, (_, i) => line(i, i === 0 ? 'PROGRESS 1/2' : `line ${i}`)), 'play', '12:00:00');
  assert.deepEqual(store.counts, { all: 8000, game: 7999, shaders: 1 });
  const added = store.append([line(8000)], 'play', '12:00:01');
  assert.equal(added.length, 1);
  assert.equal(store.entries.length, 8000);
  assert.equal(store.entries[0].text, 'line 1');
  assert.equal(store.entries.at(-1).timestamp, '12:00:01');
  assert.deepEqual(store.counts, { all: 8000, game: 8000, shaders: 0 });

  // one batch longer than the cap keeps only its newest lines
  const big = store.append(Array.from({ length: LOG_CAP + 5 }, (_, i) => line(i)), 'shaders', '12:00:02');
  assert.equal(big.length, LOG_CAP);
  assert.equal(store.entries[0].text, 'line 5');
  assert.deepEqual(store.counts, { all: 8000, game: 0, shaders: 8000 });

  store.clear();
  assert.deepEqual([store.entries.length, store.counts], [0, { all: 0, game: 0, shaders: 0 }]);
});

test('copy text: one bracketed line per entry, each ending in a line feed', () => {
  const entries = [
    { source: 'stdout', text: 'one', timestamp: '12:00:01' },
    { source: 'stderr', text: 'two  spaced', timestamp: '12:00:01' },
    { source: 'launcher', text: '', timestamp: '12:00:01' },
  ];
  assert.equal(copyText(entries), '[12:00:01] [stdout] one\n[12:00:01] [stderr] two  spaced\n[12:00:01] [launcher] \n');
  assert.equal(copyText([]), '');
});
