// Rules of the Runtimes view that need no page: the runtime folder, a package's folder, the package tags
// and how one installation progress reads. Pure: the caller passes what they read.

import { formatBytes } from './format.js';

export const CATALOG_SIZE = 9;

export const PACKAGE_TAGS = {
  agility: 'Core D3D12',
  sdl: 'Window & Input',
  dlss: 'RTX Upscaling',
  'dlss-rr': 'RTX Ray Reconstruction',
  'dlss-int8': 'RTX 20/30 INT8 Acceleration',
  fsr: 'Universal FSR',
  xess: 'Intel XeSS SR + FG',
  streamline: 'DLSS Frame Gen + Reflex',
  mfg: 'RTX 20/30/40 DLSS FG Unlocker',
};

export function packageTag(id) {
  return Object.prototype.hasOwnProperty.call(PACKAGE_TAGS, id) ? PACKAGE_TAGS[id] : '';
}

// The folder of the runtime executable: `kelnExe` without its last component; '' without one.
export function runtimeFolder(kelnExe) {
  const text = typeof kelnExe === 'string' ? kelnExe : '';
  if (text === '') return '';
  const cut = Math.max(text.lastIndexOf('\\'), text.lastIndexOf('/'));
  return cut < 0 ? '' : text.slice(0, cut);
}

// Where a package's files go: its sub-folder of the runtime folder, or the runtime folder itself.
export function packageFolder(root, folder) {
  return folder ? `${root}\\${folder}` : root;
}

// How the progress of one installation reads: the label, the percentage text and the bar's fill in
// percent (null: indeterminate).
export function progressDisplay(progress) {
  const p = progress || {};
  const bytes = Number(p.bytes) || 0;
  const total = typeof p.total === 'number' && p.total > 0 ? p.total : null;
  let label = typeof p.message === 'string' ? p.message : '';
  if (total !== null) label += ` · ${formatBytes(bytes)} / ${formatBytes(total)}`;
  else if (bytes > 0) label += ` · ${formatBytes(bytes)}`;
  if (total === null) return { label, percentText: '…', fill: null };
  const percent = Math.min(100, Math.round((Math.min(bytes, total) / total) * 100));
  return { label, percentText: `${percent}%`, fill: percent };
}

// The header pill: "<v>/<n> Verified", n the catalog's size while nothing is listed.
export function verifiedPill(statuses) {
  const list = Array.isArray(statuses) ? statuses : [];
  const verified = list.filter((s) => s && s.status === 'Verified').length;
  const n = list.length > 0 ? list.length : CATALOG_SIZE;
  const dot = list.length > 0 && verified === list.length ? 'ok' : 'warn';
  return { dot, text: `${verified}/${n} Verified` };
}
