// What the page reads out of a run's output: the frame rate, the runtime's own markers during a play
// run, the shader counters during a shaders run, and the numbers the shader drawer shows. Pure: the
// caller passes the records it keeps, so the unit tests import this module directly.

export function emptyRuntimeTelemetry() {
  return { workers: 0, async: 'waiting', direct: false, ahead: false, cpuDetile: false };
}

export function emptyShaderCounters() {
  return { translated: null, total: null, cached: null, pipelines: null, pipelineSum: 0 };
}

const WORKERS = /Sorvane runtime workers=([5-8])\b/;
const CPU_DETILE = /KELN_REBAR_FAST_PATH:.*cpu_detile=true/;
// The direct-write flag must be exactly 1 ("=10" or "=1.5" is not 1).
const DIRECT_FLAG = /KELN_(?:HEAP|OBJECT)_DIRECT=1(?![0-9.])/;
const IN_PLACE = /(?<![0-9.])([0-9.]+) % in place/g;
const PROGRESS = /PROGRESS\s+(\d+)\/(\d+)/i;
const PROGRAMS = /programs\s+(\d+)\s+translated\s+of\s+(\d+)/i;
const FRAME_RATE = /\b(\d+(?:\.\d+)?)\s*fps(?:,\s*(\d+(?:\.\d+)?)\s*ms\/frame)?/i;

// ReBAR writes count as direct when a direct flag is 1 and, later on the line, a share above zero is
// written in place.
function directWritesSeen(text) {
  const flag = DIRECT_FLAG.exec(text);
  if (!flag) return false;
  const rest = text.slice(flag.index + flag[0].length);
  for (const match of rest.matchAll(IN_PLACE)) {
    if (Number.parseFloat(match[1]) > 0) return true;
  }
  return false;
}

function wholeNumber(text) {
  return Number.parseInt(text, 10);
}

// Reads one output line. `kind` is the kind of the active run (null when none); `records` holds
// { session, runtime, shaders } and is changed in place. Tells which parts of the page need a redraw.
export function parseTelemetryLine(text, kind, records) {
  const line = String(text ?? '');
  const changed = { live: false, shaders: false };
  if (kind === 'play') {
    const runtime = records.runtime;
    const workers = WORKERS.exec(line);
    if (workers) runtime.workers = Number(workers[1]);
    if (line.includes('Sorvane runtime async_work=disabled')) runtime.async = 'off';
    if (line.includes('Sorvane runtime async_work=observed')) runtime.async = 'active';
    if (line.includes('title queue calls run in order on keln-submit-ahead')) runtime.ahead = true;
    if (CPU_DETILE.test(line)) runtime.cpuDetile = true;
    if (directWritesSeen(line)) runtime.direct = true;
    const rate = FRAME_RATE.exec(line);
    if (rate) {
      records.session.fps = Number(rate[1]);
      if (rate[2] !== undefined) records.session.frameMs = Number(rate[2]);
      changed.live = true;
    }
    return changed;
  }
  if (kind === 'shaders') {
    const counters = records.shaders;
    let matched = false;
    // The two progress forms are read in turn; on a line holding both, the later one wins.
    for (const form of [PROGRESS, PROGRAMS]) {
      const progress = form.exec(line);
      if (progress) {
        counters.translated = wholeNumber(progress[1]);
        counters.total = wholeNumber(progress[2]);
        matched = true;
      }
    }
    const cached = /(?:cached|cache\s*hits?)[=:\s]+(\d+)/i.exec(line);
    if (cached) {
      counters.cached = wholeNumber(cached[1]);
      matched = true;
    } else {
      const skipped = /containers\s+\d+\s+\((\d+)\s+duplicates?\s+skipped\)/i.exec(line);
      if (skipped) {
        counters.cached = wholeNumber(skipped[1]);
        matched = true;
      }
    }
    const pipelines = /pipelines[=:\s]+(\d+)/i.exec(line);
    if (pipelines) {
      counters.pipelines = wholeNumber(pipelines[1]);
      matched = true;
    } else {
      const batch = /(\d+)\s+pipelines\b/i.exec(line);
      if (batch) {
        counters.pipelineSum += wholeNumber(batch[1]);
        counters.pipelines = counters.pipelineSum;
        matched = true;
      }
    }
    changed.shaders = matched;
  }
  return changed;
}

// The runtime line under the live panel's tiles.
export function runtimeLine(runtime) {
  const parts = [
    `Workers ${runtime.workers === 0 ? '…' : runtime.workers}`,
    `Game async ${runtime.workers > 5 ? 'off (worker limit)' : runtime.async}`,
    `ReBAR writes ${runtime.direct ? 'active' : 'not observed'}`,
  ];
  if (runtime.ahead) parts.push('Submit ahead active');
  if (runtime.cpuDetile) parts.push('CPU detiling requested');
  return parts.join(' · ');
}

function isNumber(value) {
  return typeof value === 'number' && Number.isFinite(value);
}

function grouped(value) {
  return value.toLocaleString();
}

// What the shader drawer shows, from the run's status (whose numbers win) and the counted values.
export function shaderDrawerModel(status, counters) {
  const done = isNumber(status && status.done) ? status.done : counters.translated;
  const total = isNumber(status && status.total) ? status.total : counters.total;
  const known = isNumber(done) && isNumber(total) && total > 0;
  const percent = known ? Math.min(100, Math.round((Math.min(done, total) / total) * 100)) : null;
  let message;
  const statusMessage = String((status && status.message) || '').trim();
  if (known) {
    message = `Translating shaders · ${done} / ${total}`;
  } else if (statusMessage === '' || statusMessage.toLowerCase() === 'preparing shaders'
    || statusMessage.toLowerCase().startsWith('starting')) {
    message = 'Scanning game shader archives (~1–2 min on first pass)…';
  } else {
    message = statusMessage;
  }
  let translated = '—';
  if (isNumber(done) && isNumber(total)) translated = `${grouped(done)} / ${grouped(total)}`;
  else if (isNumber(done)) translated = grouped(done);
  return {
    known,
    message,
    percentText: known ? `${percent}%` : '…',
    fill: known ? percent : 34,
    translated,
    cached: isNumber(counters.cached) ? grouped(counters.cached) : '—',
    pipelines: isNumber(counters.pipelines) ? grouped(counters.pipelines) : '—',
  };
}
