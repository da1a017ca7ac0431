// Small helpers shared by every view.

const HTML_ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

// The text form of a value, safe inside markup and inside quoted attribute values.
function escapeHtml(value) {
  if (value === undefined || value === null) return '';
  return String(value).replace(/[&<>"']/g, (c) => HTML_ESCAPES[c]);
}

// The one text of a failure: the launcher rejects with its error text, a script error
// carries a message.
function errorText(error) {
  if (error === undefined || error === null) return '';
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  if (typeof error === 'object' && typeof error.message === 'string') return error.message;
  return String(error);
}

function trimOneDecimal(value) {
  return value.toFixed(1).replace(/\.0$/, '');
}

function formatBytes(bytes) {
  const n = Number(bytes) || 0;
  if (n >= 1024 ** 3) return `${trimOneDecimal(n / 1024 ** 3)} GiB`;
  if (n >= 1024 ** 2) return `${trimOneDecimal(n / 1024 ** 2)} MiB`;
  if (n >= 1024) return `${Math.round(n / 1024)} KiB`;
  return `${n} B`;
}

function pad2(n) {
  return String(n).padStart(2, '0');
}

function formatElapsed(ms) {
  const total = Math.max(0, Math.floor((Number(ms) || 0) / 1000));
  const hours = Math.floor(total / 3600);
  const minutes = Math.floor((total % 3600) / 60);
  const seconds = total % 60;
  if (hours > 0) return `${pad2(hours)}:${pad2(minutes)}:${pad2(seconds)}`;
  return `${pad2(minutes)}:${pad2(seconds)}`;
}

function clockTime(date = new Date()) {
  return `${pad2(date.getHours())}:${pad2(date.getMinutes())}:${pad2(date.getSeconds())}`;
}

function baseName(path) {
  const text = String(path ?? '');
  const trimmed = text.replace(/[\\/]+$/, '');
  const parts = trimmed.split(/[\\/]/);
  const last = parts[parts.length - 1];
  return last === '' ? trimmed : last;
}

function gpuName() {
  const info = state.hardwareInfo;
  return info && typeof info.gpu === 'string' ? info.gpu.trim() : '';
}

function shortGpuName(name = gpuName()) {
  const text = String(name ?? '').trim();
  if (!text) return state.hardwareInfo ? 'No GPU reported' : 'Detecting…';
  return text
    .replace(/(^|[^A-Za-z0-9_])NVIDIA\s+GeForce\s*/i, '$1')
    .replace(/(^|[^A-Za-z0-9_])AMD\s+Radeon\s+/i, '$1Radeon ')
    .replace(/(^|[^A-Za-z0-9_])Intel\(R\)\s+/i, '$1Intel ')
    .replace(/\((?:TM|R)\)/gi, '')
    .replace(/\s+/g, ' ')
    .trim();
}

function isNvidiaOrUnknownGpu(name = gpuName()) {
  if (!name) return true;
  return /nvidia|geforce|rtx|gtx/i.test(name);
}

function isIntelGpu(name = gpuName()) {
  return /\b(?:intel|arc)\b/i.test(name || '');
}

// Browser storage; any failure counts as "not available".
function storageGet(key) {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

function storageSet(key, value) {
  try {
    window.localStorage.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}

function byId(id) {
  return document.getElementById(id);
}

function setText(id, text) {
  const el = byId(id);
  if (el && el.textContent !== text) el.textContent = text;
}

function setHidden(el, hidden) {
  if (el) el.hidden = Boolean(hidden);
}

function deepCopy(value) {
  return value === undefined ? undefined : JSON.parse(JSON.stringify(value));
}

// Safe to call with anything a command might return.
function isPlainObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}
