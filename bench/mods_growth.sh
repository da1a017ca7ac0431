#!/usr/bin/env bash
# How `sorvane-mods list` grows with the mods folder: at 1,000, 10,000 and 50,000 mods (each named in
# load-order.txt) against `ls -l` of the same folder, and the time at 10,000 and 50,000 against ten and
# fifty times the time at 1,000 (a ratio at or below 1: no worse than linear).
# Build the release preset first. Usage: bench/mods_growth.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh

runs=${1:-5}
tool=${SORVANE_MODS:-build/release/bin/sorvane-mods}
if [ ! -x "$tool" ]; then
  echo "No $tool: build the release preset first (cmake --preset release && cmake --build --preset release)." >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

declare -A list_time
for count in 1000 10000 50000; do
  mods=$work/mods-$count
  mkdir -p "$mods"
  ( cd "$mods" && seq -f 'mod%06g.dll' 1 "$count" | xargs touch )
  {
    echo '# Load order: one mod file name per line, the first loads first.'
    seq -f 'mod%06g.dll' "$count" -1 1
  } | sed 's/$/\r/' > "$mods/load-order.txt"
  ls_time=$(bench_median "$runs" ls -l "$mods")
  list_time[$count]=$(bench_median "$runs" "$tool" --dir "$mods" list)
  bench_result "mods list ($count mods)" "${list_time[$count]}" "ls -l ($count files)" "$ls_time"
done
for count in 10000 50000; do
  factor=$((count / 1000))
  linear=$(awk -v t="${list_time[1000]}" -v f="$factor" 'BEGIN { printf "%.6f", t * f }')
  bench_result "mods list growth (1000 to $count mods)" "${list_time[$count]}" "${factor} x list of 1000 mods" "$linear"
done
