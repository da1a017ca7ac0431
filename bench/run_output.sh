#!/usr/bin/env bash
# A run whose runtime (the stand-in) prints lines as fast as it can, through launcher-host: the time until
# every line has reached launcher.log, against `cat` of the same lines into a file in the same run (the
# target: at least half the speed of cat). Also reports the longest time the stand-in was blocked on one
# write to its pipe (target: never over 100 ms), the largest batch the page received (at most 256 lines)
# and launcher-host's resident memory at the start and at its peak (flat).
# Build the release preset first. Usage: bench/run_output.sh [lines] [runs (default 5)]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh

lines=${1:-1000000}
runs=${2:-5}
build=${SORVANE_BUILD:-build/release}
host=$build/bin/launcher-host
standin=$build/bin/sorvane-standin
for exe in "$host" "$standin"; do
  if [ ! -x "$exe" ]; then
    echo "No $exe: build the release preset first (cmake --preset release && cmake --build --preset release)." >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/runtime/shader-replace" "$work/game" "$work/gamedata/7952987A" "$work/home"
touch "$work/game/game_scarlett_master.exe"
cp "$standin" "$work/runtime/sorvane.exe"
report=$work/blocked.txt
printf 'flood %s %s\n' "$lines" "$report" > "$work/script.txt"
seq -f 'line %.0f' 1 "$lines" > "$work/lines.txt"
request=$(printf '{"id":1,"cmd":"start_process","args":{"config":{"paths":{"gameDir":"%s","kelnExe":"%s","dataDir":"%s","cacheDir":"%s"}},"kind":"shaders","changes":{}}}' \
  "$work/game" "$work/runtime/sorvane.exe" "$work/gamedata" "$work/cache")
log=$work/home/config/app.sorvane.launcher/logs/launcher.log

# One run: launcher-host ends once the run's final event is out, after every line reached launcher.log.
# Its output goes to a file; peak memory is sampled while it runs.
one_run() {
  rm -f "$log"
  echo "$request" | env -i HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" \
    PATH="$PATH" STANDIN_SCRIPT="$work/script.txt" "$host" > "$work/events.jsonl" &
  local pid=$! peak=0 first=0 rss
  while kill -0 "$pid" 2>/dev/null; do
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
    if [ -n "$rss" ]; then
      [ "$first" -eq 0 ] && first=$rss
      [ "$rss" -gt "$peak" ] && peak=$rss
    fi
    sleep 0.05
  done
  wait "$pid"
  echo "$first $peak" > "$work/memory.txt"
}

cat_time=$(bench_median "$runs" sh -c "cat '$work/lines.txt' > '$work/copy.txt'")
: > "$report"
run_time=$(bench_median "$runs" one_run)

logged=$(grep -c '^\[stdout\] line ' "$log")
if [ "$logged" -ne "$lines" ]; then
  echo "launcher.log holds $logged of $lines lines" >&2
  exit 1
fi
largest=$(awk '/"event":"process-log"/ { n = gsub(/"source":/, ""); if (n > max) max = n } END { print max + 0 }' \
  "$work/events.jsonl")
blocked_us=$(sort -n "$report" | tail -1)
read -r rss_first rss_peak < "$work/memory.txt"

bench_result "run output ($lines lines to launcher.log)" "$run_time" "cat" "$cat_time"
echo "longest blocked write of the stand-in: $(awk -v u="$blocked_us" 'BEGIN { printf "%.1f", u / 1000 }') ms"
echo "largest process-log batch: $largest lines"
echo "launcher-host resident memory: $((rss_first / 1024)) MiB at the start, $((rss_peak / 1024)) MiB at the peak"
