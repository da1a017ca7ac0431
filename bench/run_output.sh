#!/usr/bin/env bash
# A run whose runtime (the stand-in) prints lines as fast as it can, through launcher-host: the time until
# every line has reached launcher.log (the events, as to a page, leaving through a pipe), against `sed 's/^/[stdout] /'` of the same lines into a file (the same
# per-line work: split, prefix, write; aim: at most 1.5 times its time) and beside `cat` of them. Each run of
# the launcher is paired with a run of each baseline, back to back, the order swapped from pair to pair; the
# ratio is the median of the pairs' ratios. Also reports the longest time the stand-in was blocked on one
# write to its pipe (aim: never over 100 ms), the largest batch the page received (at most 256 lines) and
# launcher-host's peak resident memory (VmHWM) at the start of the run and at its end, also for a run of
# three times the lines (aim: flat, no higher for more lines).
# Build the release preset first. Usage: bench/run_output.sh [lines (default 1000000)] [pairs (default 11)]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh

lines=${1:-1000000}
pairs=${2:-11}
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

# VmHWM of the process in KiB, nothing once it has gone.
hwm() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status" 2> /dev/null || true; }

# One run: launcher-host ends once the run's final event is out, after every line reached launcher.log.
# Its events go to the file $1, or, as to a page, through a pipe to a reader that takes them and keeps
# nothing. Prints the seconds it took; its VmHWM, sampled beside it, goes to memory.txt as
# "<first sample> <last sample>" (the high-water mark only grows, so the last sample is the peak seen).
one_run() {
  rm -f "$log"
  local start end pid sampler
  start=$EPOCHREALTIME
  if [ -n "${1:-}" ]; then
    echo "$request" | env -i HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" \
      PATH="$PATH" STANDIN_SCRIPT="${script:-$work/script.txt}" "$host" > "$1" &
  else
    echo "$request" | env -i HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" \
      PATH="$PATH" STANDIN_SCRIPT="${script:-$work/script.txt}" "$host" > >(cat > /dev/null) &
  fi
  pid=$!
  (
    first="" last=""
    while kill -0 "$pid" 2> /dev/null; do
      v=$(hwm "$pid")
      if [ -n "$v" ]; then
        [ -z "$first" ] && first=$v
        last=$v
        echo "$first $last" > "$work/memory.txt"
      fi
      sleep 0.02
    done
  ) &
  sampler=$!
  wait "$pid"
  end=$EPOCHREALTIME
  wait "$sampler" || true
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}
sed_run() { bench_time_once sh -c "sed 's/^/[stdout] /' '$work/lines.txt' > '$work/sed.txt'"; }
cat_run() { bench_time_once sh -c "cat '$work/lines.txt' > '$work/copy.txt'"; }

: > "$report"
# The first run warms the page cache and keeps its events, to check the batches the page receives.
one_run "$work/events.jsonl" > /dev/null
: > "$work/pairs-sed.txt"
: > "$work/pairs-cat.txt"
hwm_peak=0 hwm_first=0
for ((i = 0; i < pairs; i++)); do
  if ((i % 2)); then
    s=$(sed_run); c=$(cat_run); r=$(one_run)
  else
    r=$(one_run); c=$(cat_run); s=$(sed_run)
  fi
  echo "$r $s" >> "$work/pairs-sed.txt"
  echo "$r $c" >> "$work/pairs-cat.txt"
  read -r first last < "$work/memory.txt"
  ((last > hwm_peak)) && hwm_peak=$last
  ((hwm_first == 0 || first < hwm_first)) && hwm_first=$first
done

logged=$(grep -c '^\[stdout\] line ' "$log")
if [ "$logged" -ne "$lines" ]; then
  echo "launcher.log holds $logged of $lines lines" >&2
  exit 1
fi
largest=$(awk '/"event":"process-log"/ { n = gsub(/"source":/, ""); if (n > max) max = n } END { print max + 0 }' \
  "$work/events.jsonl")
blocked_us=$(sort -n "$report" | tail -1)

bench_paired_result "run output ($lines lines to launcher.log)" "sed 's/^/[stdout] /'" "<= 1.5" \
  "$(bench_pair_stats < "$work/pairs-sed.txt")"
bench_paired_result "run output ($lines lines to launcher.log)" "cat" "-" "$(bench_pair_stats < "$work/pairs-cat.txt")"
awk -v u="$blocked_us" 'BEGIN { printf "longest blocked write of the stand-in: %.1f ms (aim: never over 100 ms)\n", u / 1000 }'
echo "largest process-log batch: $largest lines (at most 256)"
# Flat memory: a run of three times the lines peaks no higher.
printf 'flood %s %s\n' "$((lines * 3))" "$work/blocked-more.txt" > "$work/script-more.txt"
script=$work/script-more.txt one_run > /dev/null
read -r _ hwm_more < "$work/memory.txt"
echo "launcher-host peak resident memory (VmHWM): $((hwm_first / 1024)) MiB at the start of a run," \
  "$((hwm_peak / 1024)) MiB at the end of the largest of $pairs runs, $((hwm_more / 1024)) MiB after" \
  "$((lines * 3)) lines (aim: flat)"
