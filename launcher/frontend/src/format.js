// Text helpers shared by every view. Pure: nothing here reads the page's state or the document, so the
// unit tests import this module directly.

const HTML_ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

// The text form of a value, safe inside markup and inside quoted attribute values.
export function escapeHtml(value) {
  if (value === undefined || value === null) return '';
  return String(value).replace(/[&<>"']/g, (c) => HTML_ESCAPES[c]);
}

// The one text of a failure: the launcher rejects with its error text, a script error
// carries a message.
export function errorText(error) {
  if (error === undefined || error === null) return '';
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  if (typeof error === 'object' && typeof error.message === 'string') return error.message;
  return String(error);
}

function trimOneDecimal(value) {
  return value.toFixed(1).replace(/\.0$/, '');
}

export function formatBytes(bytes) {
  const n = Number(bytes) || 0;
  if (n >= 1024 ** 3) return `${trimOneDecimal(n / 1024 ** 3)} GiB`;
  if (n >= 1024 ** 2) return `${trimOneDecimal(n / 1024 ** 2)} MiB`;
  if (n >= 1024) return `${Math.round(n / 1024)} KiB`;
  return `${n} B`;
}

function pad2(n) {
  return String(n).padStart(2, '0');
}

export function formatElapsed(ms) {
  const total = Math.max(0, Math.floor((Number(ms) || 0) / 1000));
  const hours = Math.floor(total / 3600);
  const minutes = Math.floor((total % 3600) / 60);
  const seconds = total % 60;
  if (hours > 0) return `${pad2(hours)}:${pad2(minutes)}:${pad2(seconds)}`;
  return `${pad2(minutes)}:${pad2(seconds)}`;
}

export function clockTime(date = new Date()) {
  return `${pad2(date.getHours())}:${pad2(date.getMinutes())}:${pad2(date.getSeconds())}`;
}

export function baseName(path) {
  const text = String(path ?? '');
  const trimmed = text.replace(/[\\/]+$/, '');
  const parts = trimmed.split(/[\\/]/);
  const last = parts[parts.length - 1];
  return last === '' ? trimmed : last;
}

const CHOICE_LABELS = {
  default: 'Auto', borderless: 'Borderless', windowed: 'Windowed', dlss: 'DLSS', fsr: 'FSR',
  xess: 'XeSS', rcas: 'RCAS', cas: 'CAS', off: 'Off', on: 'On', boost: 'Boost', hardware: 'Hardware',
  native: 'Native / DLAA (Experimental)', quality: 'Quality', balanced: 'Balanced', performance: 'Perf',
  'ultra quality': 'Ultra Quality (Experimental)', 'ultra performance': 'Ultra Perf',
  '2x': '2×', '3x': '3×', '4x': '4×', low: 'Low', medium: 'Medium', high: 'High', ultra: 'Ultra',
  full: 'Full',
};

// The label of an option's value as the views show it.
export function choiceLabel(value) {
  const text = String(value ?? '');
  if (Object.prototype.hasOwnProperty.call(CHOICE_LABELS, text)) return CHOICE_LABELS[text];
  if (/^\d+x\d+$/.test(text)) return text.replace('x', '×');
  return text.charAt(0).toUpperCase() + text.slice(1);
}

export function deepCopy(value) {
  return value === undefined ? undefined : JSON.parse(JSON.stringify(value));
}

// Safe to call with anything a command might return.
export function isPlainObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}
