// Which frame-generation packages the runtime folder has, from the runtime status list. Pure: the caller
// passes the list.

const READINESS_IDS = ['dlss', 'streamline', 'mfg'];

// A package counts as present when the list holds it with any status but Missing.
export function packagePresent(statuses, id) {
  return Array.isArray(statuses) && statuses.some((s) => s && s.id === id && s.status !== 'Missing');
}

export function packageMissing(statuses, id) {
  return Array.isArray(statuses) && statuses.some((s) => s && s.id === id && s.status === 'Missing');
}

// { checked: false } before a list has arrived or for an empty one; else the three flags and the ids
// among dlss, streamline, mfg (in that order) that are not present.
export function runtimeReadiness(statuses, known = true) {
  if (!known || !Array.isArray(statuses) || statuses.length === 0) return { checked: false };
  const flags = Object.fromEntries(READINESS_IDS.map((id) => [id, packagePresent(statuses, id)]));
  return { checked: true, ...flags, missing: READINESS_IDS.filter((id) => !flags[id]) };
}
