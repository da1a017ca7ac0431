# Shared by the benchmarks: timing, medians and the result line that scripts/bench collects.
# A benchmark prints one tab-separated line per measurement:
#   RESULT  <name>  <median seconds>  <baseline name>  <baseline median seconds>

# Seconds (with fractions) that one run of the command takes; its output is dropped.
bench_time_once() {
  local start end
  start=$EPOCHREALTIME
  "$@" > /dev/null 2>&1
  end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}

# The median of `runs` runs of the command.
bench_median() {
  local runs=$1 i
  shift
  for ((i = 0; i < runs; i++)); do bench_time_once "$@"; done |
    sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Prints the result line and, for a reader, the ratio to the baseline.
bench_result() {
  printf 'RESULT\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4"
  awk -v n="$1" -v t="$2" -v bn="$3" -v bt="$4" 'BEGIN { printf "%s: %.4f s, %s: %.4f s, ratio %.2f\n", n, t, bn, bt, t / bt }'
}
