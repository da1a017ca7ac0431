#!/usr/bin/env bash
# The Console view appending log batches while it is shown, in headless Chromium with the test back end,
# against a bare page with the same stylesheet and the same 8000 rows appending the same batches as rows
# (bench/console_log.mjs): the time per batch with the layout it causes, the two in alternated pairs.
# Build the release preset first (its page is used; SORVANE_BUILD_DIR picks another build).
# Usage: bench/console_log.sh [batches] [batch size]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh

batches=${1:-200}
batch=${2:-256}
export SORVANE_BUILD_DIR=${SORVANE_BUILD_DIR:-$PWD/build/release}
if [ ! -f "$SORVANE_BUILD_DIR/page/index.html" ]; then
  echo "No page in $SORVANE_BUILD_DIR: build the release preset first (cmake --preset release && cmake --build --preset release)." >&2
  exit 1
fi

source scripts/npm-deps.sh
npm_deps tests/page

pairs=$(mktemp)
trap 'rm -f "$pairs"' EXIT
node bench/console_log.mjs "$batches" "$batch" > "$pairs"
bench_paired_result "console append ($batch lines per batch at 8000 rows)" "bare page appending the same rows" \
  "at most 1.5x" "$(bench_pair_stats < "$pairs")"
