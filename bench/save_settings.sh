#!/usr/bin/env bash
# The time of one save_settings (read, edit, atomic write of settings.ini, reply) inside one launcher-host
# process, against bench/write_replace.c writing the same bytes to a temporary file with fsync and rename.
# Both are taken net of the process start: a run of many saves less a run of one, divided by the saves
# between. Each save changes the file (the value alternates). The two run in alternated pairs.
# Build the release preset first. Usage: bench/save_settings.sh [pairs] [saves per run]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh

pairs=${1:-11}
saves=${2:-201}
build=${SORVANE_BUILD:-build/release}
host=$build/bin/launcher-host
writer=$build/bin/write-replace
for exe in "$host" "$writer"; do
  if [ ! -x "$exe" ]; then
    echo "No $exe: build the release preset first (cmake --preset release && cmake --build --preset release)." >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data=$work/gamedata
mkdir -p "$data/7952987A" "$work/home"
ini=$data/7952987A/settings.ini
# A file of the size the game writes: its own lines the launcher leaves alone, then the launcher's sections.
{
  for i in $(seq 1 120); do printf 'game_value_%03d = %d\r\n' "$i" "$i"; done
  printf '\r\n[picture]\r\nupscaler = fsr\r\nreflex = on\r\nhdr = on\r\n\r\n[untested]\r\nlod_scale = 2\r\n'
} > "$ini"

# The requests of one run: `count` saves, the value alternating.
for count in 1 "$saves"; do
  for ((i = 0; i < count; i++)); do
    value=dlss
    ((i % 2)) && value=fsr
    printf '{"id":%d,"cmd":"save_settings","args":{"dataDir":"%s","changes":{"upscaler":"%s"}}}\n' "$i" "$data" "$value"
  done > "$work/requests-$count.jsonl"
done
host_run() {
  env -i HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" PATH="$PATH" \
    "$host" < "$work/requests-$1.jsonl" > "$work/replies.jsonl"
  [ "$(grep -c '"ok"' "$work/replies.jsonl")" = "$1" ] || { head -3 "$work/replies.jsonl" >&2; return 1; }
}
host_run 1
grep -q '^upscaler = dlss' "$ini" || { echo "save_settings did not change $ini" >&2; exit 1; }
cp "$ini" "$work/written.ini"

# Seconds per save of one side: (many less one) / (saves - 1).
per_save() {
  local many one
  many=$(bench_time_once "$@" "$saves")
  one=$(bench_time_once "$@" 1)
  awk -v a="$many" -v b="$one" -v n="$saves" 'BEGIN { printf "%.9f\n", (a - b) / (n - 1) }'
}
host_side() { host_run "$1"; }
writer_side() { "$writer" "$work/replaced.ini" "$work/written.ini" "$1"; }
: > "$work/pairs"
for ((p = 0; p < pairs; p++)); do
  if ((p % 2 == 0)); then
    h=$(per_save host_side) && w=$(per_save writer_side)
  else
    w=$(per_save writer_side) && h=$(per_save host_side)
  fi
  echo "$h $w" >> "$work/pairs"
done
bench_paired_result "save_settings (one change, in one process)" "write + fsync + rename of the same bytes" \
  "at most 1.5x" "$(bench_pair_stats < "$work/pairs")"
