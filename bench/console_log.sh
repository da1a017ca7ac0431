#!/usr/bin/env bash
# The Console view taking 100,000 log lines in batches of 256 while it is shown, in headless Chromium with
# the test back end: the median time per batch (the page's own handling, layout included) against
# rebuilding the whole output at the 8000-line cap, and the page's memory at the end.
# Build the release preset first (its page is used; SORVANE_BUILD_DIR picks another build).
# Usage: bench/console_log.sh [lines] [batch size]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh

lines=${1:-100000}
batch=${2:-256}
export SORVANE_BUILD_DIR=${SORVANE_BUILD_DIR:-$PWD/build/release}
if [ ! -f "$SORVANE_BUILD_DIR/page/index.html" ]; then
  echo "No page in $SORVANE_BUILD_DIR: build the release preset first (cmake --preset release && cmake --build --preset release)." >&2
  exit 1
fi

source scripts/npm-deps.sh
npm_deps tests/page

out=$(node bench/console_log.mjs "$lines" "$batch")
echo "$out" | grep -v '^MEDIANS' >&2 || true
read -r _ batch_median rebuild_median < <(echo "$out" | grep '^MEDIANS')
bench_result "console append ($batch lines per batch, $lines lines)" "$batch_median" "rebuild of 8000 rows" "$rebuild_median"
