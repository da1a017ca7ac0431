#!/usr/bin/env bash
# save_settings of one change through launcher-host (start, read, edit, atomic write of settings.ini, reply)
# against `cp` of the same file, in the same run. Each save changes the file (the value alternates).
# Build the release preset first. Usage: bench/save_settings.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh

runs=${1:-5}
host=${SORVANE_BUILD:-build/release}/bin/launcher-host
if [ ! -x "$host" ]; then
  echo "No $host: build the release preset first (cmake --preset release && cmake --build --preset release)." >&2
  exit 1
fi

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

next=dlss
save_one() {
  printf '{"id":1,"cmd":"save_settings","args":{"dataDir":"%s","changes":{"upscaler":"%s"}}}\n' "$data" "$next" |
    env -i HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" PATH="$PATH" \
      "$host" > "$work/reply.jsonl"
  grep -q '"ok"' "$work/reply.jsonl" || { cat "$work/reply.jsonl" >&2; return 1; }
  if [ "$next" = dlss ]; then next=fsr; else next=dlss; fi
}

save_one
grep -q '^upscaler = dlss' "$ini" || { echo "save_settings did not change $ini" >&2; exit 1; }
cp_time=$(bench_median "$runs" cp "$ini" "$work/copy.ini")
save_time=$(bench_median "$runs" save_one)
bench_result "save_settings (one change)" "$save_time" "cp of settings.ini" "$cp_time"
