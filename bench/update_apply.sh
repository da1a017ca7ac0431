#!/usr/bin/env bash
# Applying a 100 MiB update archive to an install folder that holds the previous version of every file
# (every member read first, every old file backed up, the journal, flushed writes, the stale shader files,
# the completion marker), against `unzip` of the same archive into an empty folder, in the same run (the
# aim: at most 1.5 times the time of unzip).
# Build the release preset first. Usage: bench/update_apply.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh

runs=${1:-5}
tool=${SORVANE_UPDATE_BENCH:-build/release/bin/update-apply-bench}
if [ ! -x "$tool" ]; then
  echo "No $tool: build the release preset first (cmake --preset release && cmake --build --preset release)." >&2
  exit 1
fi
command -v unzip > /dev/null || { echo "unzip is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# 100 MiB in the members an update carries: the runtime (36 MiB), 56 documents of 1 MiB and 4 shader
# files of 2 MiB, random bytes compressed with Deflate; the old version has the same files.
python3 - "$work" <<'PY'
import os, sys, zipfile
work = sys.argv[1]
members = {"sorvane.exe": 36 << 20}
members.update({f"docs/page{i:02d}.md": 1 << 20 for i in range(56)})
members.update({f"shader-replace/s{i}.fx": 2 << 20 for i in range(4)})
with zipfile.ZipFile(os.path.join(work, "sorvane-win64.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    for name, size in members.items():
        z.writestr(name, os.urandom(size))
        path = os.path.join(work, "old", name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(os.urandom(size))
PY

archive=$work/sorvane-win64.zip
apply_times=()
unzip_times=()
for ((i = 0; i < runs; i++)); do
  rm -rf "$work/install" "$work/unzipped"
  cp -a "$work/old" "$work/install"
  mkdir "$work/unzipped"
  sync
  apply_times+=("$(bench_time_once "$tool" "$archive" "$work/install")")
  [ -f "$work/install/.sorvane-rollback/complete" ] || { echo "the update was not applied" >&2; exit 1; }
  sync
  unzip_times+=("$(bench_time_once unzip -q "$archive" -d "$work/unzipped")")
done
median() {
  printf '%s\n' "$@" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
bench_result "update apply (100 MiB archive)" "$(median "${apply_times[@]}")" "unzip" "$(median "${unzip_times[@]}")"
