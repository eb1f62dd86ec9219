# Sourced by the benchmarks that time two variants in interleaved rounds (bench/run-ledger,
# bench/run-summaries, bench/run-summaries-history).

# The median of the numbers given.
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Each round's two runs side by side: the machine's speed drifts between minutes, so the spread of
# these ratios shows how far one series' medians can be trusted. Takes the name of the array of
# the first variant's times and of the second's; prints the median and quartiles of second/first.
print_round_ratios() {
  local -n first=$1 second=$2
  local i
  for i in "${!first[@]}"; do awk -v a="${first[$i]}" -v b="${second[$i]}" 'BEGIN { printf "%.6f\n", (b / a - 1) * 100 }'; done |
    sort -g | awk '{ v[NR] = $1 } END {
      lo = v[int((NR + 3) / 4)]; hi = v[int((3 * NR + 3) / 4)]; mid = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "per round: median %+.2f%%, quartiles %+.1f%% and %+.1f%%\n", mid, lo, hi }'
}
