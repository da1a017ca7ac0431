#!/usr/bin/env bash
# sorvane-mods `list` and `order` on a mods folder of many mods whose load-order.txt names every one of
# them, against `ls -l` of the same folder in the same run (the target: list within 3x of ls -l).
# Build the release preset first. Usage: bench/mods_list.sh [mods count] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh

count=${1:-10000}
runs=${2:-5}
tool=${SORVANE_MODS:-build/release/bin/sorvane-mods}
if [ ! -x "$tool" ]; then
  echo "No $tool: build the release preset first (cmake --preset release && cmake --build --preset release)." >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mods=$work/mods
mkdir -p "$mods"
# Files named in one order, listed in the reverse one, so the load order really reorders them.
( cd "$mods" && seq -f 'mod%06g.dll' 1 "$count" | xargs touch )
{
  echo '# Load order: one mod file name per line, the first loads first.'
  seq -f 'mod%06g.dll' "$count" -1 1
} | sed 's/$/\r/' > "$mods/load-order.txt"

ls_time=$(bench_median "$runs" ls -l "$mods")
list_time=$(bench_median "$runs" "$tool" --dir "$mods" list)
bench_result "mods list ($count mods)" "$list_time" "ls -l" "$ls_time"

# Moving one mod reads the order, sorts the list and rewrites the whole load-order.txt on every run.
order_time=$(bench_median "$runs" "$tool" --dir "$mods" order "mod$(printf '%06d' $((count / 2))).dll" 1)
bench_result "mods order ($count mods)" "$order_time" "ls -l" "$ls_time"
