// How the views name and classify the GPU the launcher reports. Pure: the caller passes the name.

// The name without the maker's long prefixes. Without a name: "No GPU reported" once the hardware
// reply is in (`reported`), "Detecting…" before.
export function shortGpuName(name, reported = true) {
  const text = String(name ?? '').trim();
  if (!text) return reported ? 'No GPU reported' : 'Detecting…';
  return text
    .replace(/(^|[^A-Za-z0-9_])NVIDIA\s+GeForce\s*/i, '$1')
    .replace(/(^|[^A-Za-z0-9_])AMD\s+Radeon\s+/i, '$1Radeon ')
    .replace(/(^|[^A-Za-z0-9_])Intel\(R\)\s+/i, '$1Intel ')
    .replace(/\((?:TM|R)\)/gi, '')
    .replace(/\s+/g, ' ')
    .trim();
}

// An unknown GPU counts as NVIDIA: the options that need one stay offered.
export function isNvidiaOrUnknownGpu(name) {
  if (!name) return true;
  return /nvidia|geforce|rtx|gtx/i.test(name);
}

export function isIntelGpu(name) {
  return /\b(?:intel|arc)\b/i.test(name || '');
}
