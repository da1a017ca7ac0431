#!/usr/bin/env bash
# Start-up of sorvane-launcher until its page shows its real content, against a bare WebKitGTK window
# (bench/bare_window.c) loading the same page files and answering `bootstrap` with the launcher's own reply,
# under one Xvfb server. bench/paint_watch.c times both from their start until each says, on standard error,
# that the page is past its "Initializing…" shell with the bootstrap reply drawn and that frame painted (the
# launcher through its start-up trace, SORVANE_TRACE_STARTUP=1), and the screen shows the page. The two run
# in alternated pairs (the launcher first in odd pairs, the bare window in even ones), each once before the
# timed runs so both start warm; the launcher keeps one data folder. Prints the medians, the ratio of the
# pairs with its range, and each side's slowest start (the aim: under twice its median).
# Build the release preset first. Usage: bench/startup.sh [pairs]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh

pairs=${1:-30}
build=${SORVANE_BUILD:-build/release}
launcher=$build/bin/sorvane-launcher
bare=$build/bin/bare-window
watch=$build/bin/paint-watch
host=$build/bin/launcher-host
for exe in "$launcher" "$bare" "$watch" "$host"; do
  if [ ! -x "$exe" ]; then
    echo "No $exe: build the release preset first (cmake --preset release && cmake --build --preset release)." >&2
    exit 1
  fi
done
if [ -z "${BENCH_IN_XVFB:-}" ]; then
  command -v xvfb-run > /dev/null || { echo "xvfb-run is not installed" >&2; exit 1; }
  BENCH_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x900x24" "$0" "$@"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
home=$work/home
mkdir -p "$home"
# Xvfb has no GPU: both draw without accelerated compositing, so that the screen shows what they paint.
export WEBKIT_DISABLE_COMPOSITING_MODE=1 NO_AT_BRIDGE=1
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache

# The reply the launcher gives this home, for the bare window to answer with.
printf '{"id":1,"cmd":"bootstrap","args":{}}\n' | "$host" > "$work/bootstrap.json" 2> /dev/null
grep -q '"ok"' "$work/bootstrap.json" || { cat "$work/bootstrap.json" >&2; exit 1; }

# One timed start: paint-watch prints the seconds until the page's real content was painted.
painted() {
  "$watch" 60 --marker '[sorvane] startup first paint' "$@" 2> "$work/watch.err" ||
    { cat "$work/watch.err" >&2; return 1; }
}
launcher_once() { SORVANE_TRACE_STARTUP=1 painted "$launcher"; }
bare_once() { painted "$bare" "$PWD/$build/page" "$work/bootstrap.json"; }

launcher_once > /dev/null
bare_once > /dev/null
: > "$work/pairs"
for ((i = 0; i < pairs; i++)); do
  if ((i % 2 == 0)); then
    l=$(launcher_once) && b=$(bare_once) || exit 1
  else
    b=$(bare_once) && l=$(launcher_once) || exit 1
  fi
  echo "$l $b" >> "$work/pairs"
done
stats=$(bench_pair_stats < "$work/pairs")
bench_paired_result "start-up to the page's content painted" "bare WebKitGTK window, same page" "at most 1.2x" "$stats"
read -r launcher_median bare_median _ < <(echo "$stats")
launcher_slowest=$(awk '{ if ($1 > m) m = $1 } END { printf "%.6f", m }' "$work/pairs")
bare_slowest=$(awk '{ if ($2 > m) m = $2 } END { printf "%.6f", m }' "$work/pairs")
slowest_stats=$(awk -v l="$launcher_slowest" -v lm="$launcher_median" -v b="$bare_slowest" -v n="$pairs" \
  'BEGIN { printf "%.6f %.6f %.4f %.4f %.4f %d\n", l, lm, l / lm, l / lm, l / lm, n }')
bench_paired_result "slowest launcher start" "launcher median" "under 2x" "$slowest_stats"
echo "slowest bare-window start: $bare_slowest s (median $bare_median s)"
