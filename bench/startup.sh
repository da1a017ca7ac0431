#!/usr/bin/env bash
# Start-up of sorvane-launcher until its page is painted, against a bare WebKitGTK window (bench/bare_window.c)
# loading the same page files, in the same run, under one Xvfb server. Both are timed by bench/paint_watch.c
# from their start to the first screen that shows the page (many colours, not only a background). Each
# program runs once before the timed runs, so both start warm; the launcher keeps one data folder.
# Build the release preset first. Usage: bench/startup.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh

runs=${1:-5}
build=${SORVANE_BUILD:-build/release}
launcher=$build/bin/sorvane-launcher
bare=$build/bin/bare-window
watch=$build/bin/paint-watch
for exe in "$launcher" "$bare" "$watch"; do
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

# One timed start: paint-watch prints the seconds until the page was painted.
painted() { "$watch" 60 "$@" 2> "$work/watch.err" || { cat "$work/watch.err" >&2; return 1; }; }
median_of() {
  local i
  for ((i = 0; i < runs; i++)); do painted "$@" || return 1; done |
    sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

painted "$bare" "$PWD/$build/page" > /dev/null
painted "$launcher" > /dev/null
bare_time=$(median_of "$bare" "$PWD/$build/page")
launcher_time=$(median_of "$launcher")
[ -n "$bare_time" ] && [ -n "$launcher_time" ] || exit 1
bench_result "start-up to page painted" "$launcher_time" "bare WebKitGTK window" "$bare_time"
