#!/usr/bin/env bash
# How `sorvane-mods list` grows with the mods folder, net of the process start: the time per extra 10,000
# mods between folders of 10,000 and 50,000 mods (each named in load-order.txt), against the same figure of
# `ls -l` over the same folders. The two run in alternated pairs.
# Build the release preset first. Usage: bench/mods_growth.sh [pairs]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh

pairs=${1:-7}
tool=${SORVANE_MODS:-build/release/bin/sorvane-mods}
if [ ! -x "$tool" ]; then
  echo "No $tool: build the release preset first (cmake --preset release && cmake --build --preset release)." >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

small=10000
large=50000
for count in $small $large; do
  mods=$work/mods-$count
  mkdir -p "$mods"
  ( cd "$mods" && seq -f 'mod%06g.dll' 1 "$count" | xargs touch )
  {
    echo '# Load order: one mod file name per line, the first loads first.'
    seq -f 'mod%06g.dll' "$count" -1 1
  } | sed 's/$/\r/' > "$mods/load-order.txt"
done
"$tool" --dir "$work/mods-$small" list > /dev/null

# Seconds per extra 10,000 mods of one side: (large less small) / ((large - small) / 10000).
per_10000() {
  local a b
  b=$(bench_time_once "$@" "$work/mods-$large")
  a=$(bench_time_once "$@" "$work/mods-$small")
  awk -v a="$a" -v b="$b" -v steps=$(((large - small) / 10000)) 'BEGIN { printf "%.9f\n", (b - a) / steps }'
}
list_side() { "$tool" --dir "$1" list; }
ls_side() { ls -l "$1"; }
: > "$work/pairs"
for ((p = 0; p < pairs; p++)); do
  if ((p % 2 == 0)); then
    m=$(per_10000 list_side) && l=$(per_10000 ls_side)
  else
    l=$(per_10000 ls_side) && m=$(per_10000 list_side)
  fi
  echo "$m $l" >> "$work/pairs"
done
bench_paired_result "mods list: time per extra 10,000 mods" "ls -l: time per extra 10,000 files" "at most 3x" \
  "$(bench_pair_stats < "$work/pairs")"
