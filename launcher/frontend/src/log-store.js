// The page's store of run output: the newest LOG_CAP lines in arrival order with their category and
// arrival time, and the counts per category kept as lines come and go. Pure: the unit tests import it.

export const LOG_CAP = 8000;

const SHADER_LINE = /^(?:PROGRESS |programs\s+\d+|containers\s+\d+|DXIL\s+|replaced\s+\d+)/i;

// "shaders" for every line of a shaders run and for the shader tool's own lines, else "game".
export function lineCategory(text, runKind) {
  if (runKind === 'shaders') return 'shaders';
  return SHADER_LINE.test(String(text ?? '').trim()) ? 'shaders' : 'game';
}

export function entryPasses(entry, filter) {
  return filter === 'all' || entry.category === filter;
}

// The clipboard text of entries: one "[time] [source] text" line each, every line ending in a line feed.
export function copyText(entries) {
  let out = '';
  for (const e of entries) out += `[${e.timestamp}] [${e.source}] ${e.text}\n`;
  return out;
}

export function createLogStore(cap = LOG_CAP) {
  let entries = [];
  const counts = { all: 0, game: 0, shaders: 0 };
  return {
    get entries() {
      return entries;
    },
    counts,
    // Appends one batch of LogLine records, all with one time stamp; gives the entries added that are
    // still kept (a batch longer than the cap keeps only its newest lines).
    append(lines, runKind, timestamp) {
      const start = Math.max(0, lines.length - cap);
      const added = [];
      for (let i = start; i < lines.length; i += 1) {
        const line = lines[i] || {};
        const text = typeof line.text === 'string' ? line.text : String(line.text ?? '');
        const source = typeof line.source === 'string' ? line.source : String(line.source ?? '');
        added.push({ source, text, category: lineCategory(text, runKind), timestamp });
      }
      for (const e of added) {
        entries.push(e);
        counts[e.category] += 1;
      }
      counts.all += added.length;
      const excess = entries.length - cap;
      if (excess > 0) {
        for (let i = 0; i < excess; i += 1) counts[entries[i].category] -= 1;
        counts.all -= excess;
        entries.splice(0, excess);
      }
      return added;
    },
    clear() {
      entries = [];
      counts.all = 0;
      counts.game = 0;
      counts.shaders = 0;
    },
  };
}
