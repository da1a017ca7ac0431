#!/usr/bin/env bash
# Staging a package file (copy into a temporary file, SHA-256 of the copy, flush, move into place) against
# `openssl dgst -sha256` plus `cp` of the same file in the same run (the aim: at least 0.8 times their
# combined speed, that is a time ratio of at most 1.25).
# Build the release preset first. Usage: bench/staging.sh [size in MiB] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh

size_mib=${1:-512}
runs=${2:-5}
tool=${SORVANE_STAGE_BENCH:-build/release/bin/stage-file-bench}
if [ ! -x "$tool" ]; then
  echo "No $tool: build the release preset first (cmake --preset release && cmake --build --preset release)." >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/stage" "$work/copy"
head -c "$((size_mib * 1024 * 1024))" /dev/urandom > "$work/source.bin"
digest=$(openssl dgst -sha256 -r "$work/source.bin" | cut -d' ' -f1)
# Both sides flush nothing extra beyond what they do; the source stays in the page cache for both.
"$tool" "$work/source.bin" "$work/stage" "$digest"

baseline() { openssl dgst -sha256 "$work/source.bin" && cp "$work/source.bin" "$work/copy/copy.bin"; }
base_time=$(bench_median "$runs" baseline)
stage_time=$(bench_median "$runs" "$tool" "$work/source.bin" "$work/stage" "$digest")
bench_result "staging (${size_mib} MiB)" "$stage_time" "openssl dgst -sha256 + cp" "$base_time"
