// Rules of the PC Setup view that need no page: the recommended preset by GPU memory, which checks
// "Apply all" fixes, the checks pill and the counted nouns. Pure: the caller passes what they read.

const GIB = 1024 ** 3;

// The console and texture detail the page recommends for a GPU with `vramBytes` of memory; null when it
// recommends nothing (unknown memory, or 11 GiB and more). `texture` null means "leave it as it is".
export function recommendedPreset(vramBytes) {
  const bytes = Number(vramBytes) || 0;
  if (bytes <= 0 || bytes >= 11 * GIB) return null;
  return { console: 'series-s', texture: bytes < 7 * GIB ? '2 levels down' : null };
}

// The checks "Apply all recommended" runs, in list order: those with a fix that the launcher carries out
// (the gpu and driver fixes only open a download page).
export function fixableChecks(checks) {
  return (Array.isArray(checks) ? checks : [])
    .filter((c) => c && c.fix && c.id !== 'gpu' && c.id !== 'driver');
}

// How many checks need a look (bad or warn): the Setup tab's badge and the checks pill.
export function checksToLookAt(checks) {
  return (Array.isArray(checks) ? checks : []).filter((c) => c && (c.status === 'bad' || c.status === 'warn')).length;
}

export function checksPill(checks, running) {
  if (running) return { dot: 'live', text: 'Checking…' };
  const n = checksToLookAt(checks);
  if (n > 0) return { dot: 'warn', text: `${n} to look at` };
  if (Array.isArray(checks) && checks.length > 0) return { dot: 'ok', text: 'All good' };
  return { dot: 'hollow', text: 'Not checked' };
}

// "1 file", "2 files", "0 files".
export function counted(n, singular, plural = `${singular}s`) {
  return `${n} ${n === 1 ? singular : plural}`;
}

// The pill of the migrate panel from the last inspection (null before the first).
export function profilePill(inspection) {
  if (!inspection) return { dot: 'hollow', text: 'Scanning…' };
  if (inspection.sameAsCurrent) return { dot: 'warn', text: 'Same as SORVANE profile' };
  if (inspection.found) return { dot: 'ok', text: inspection.autoDetected ? 'DRAVIK detected' : 'Folder ready' };
  return { dot: 'hollow', text: 'Not found automatically' };
}

// Which import options an inspection makes available.
export function profileOptionsPresent(inspection) {
  const i = inspection || {};
  return {
    saves: Number(i.saveFiles) > 0,
    settings: Boolean(i.hasSettingsIni),
    bindings: Boolean(i.hasBindingsIni),
    launcherOptions: Boolean(i.hasLauncherConfig),
  };
}
