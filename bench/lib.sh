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

# Paired measurements: `bench_pair_stats` reads lines "<figure seconds> <baseline seconds>", one per pair run
# back to back, and prints "<figure median> <baseline median> <ratio median> <ratio least> <ratio greatest> <n>",
# the ratios taken pair by pair (the machine's load then touches both sides of each ratio alike).
bench_pair_stats() {
  awk '
    function sort(a, n, i, j, v) {
      for (i = 2; i <= n; i++) { v = a[i]; for (j = i - 1; j > 0 && a[j] > v; j--) a[j + 1] = a[j]; a[j + 1] = v }
    }
    function median(a, n) { return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
    { f[NR] = $1; b[NR] = $2; r[NR] = $1 / $2 }
    END {
      n = NR; sort(f, n); sort(b, n); sort(r, n)
      printf "%.6f %.6f %.4f %.4f %.4f %d\n", median(f, n), median(b, n), median(r, n), r[1], r[n], n
    }'
}

# The result line of a paired measurement (its fields from bench_pair_stats) with the aim for the ratio:
#   RESULT  <name>  <median>  <baseline name>  <baseline median>  <ratio median>  <ratio least>  <ratio greatest>  <n>  <aim>
bench_paired_result() {
  local name=$1 base_name=$2 aim=$3 t bt r rmin rmax n
  read -r t bt r rmin rmax n <<< "$4"
  printf 'RESULT\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$t" "$base_name" "$bt" "$r" "$rmin" "$rmax" "$n" "$aim"
  printf '%s: %.4f s, %s: %.4f s, ratio %.2f (%.2f-%.2f, n = %d), aim %s\n' \
    "$name" "$t" "$base_name" "$bt" "$r" "$rmin" "$rmax" "$n" "$aim"
}
