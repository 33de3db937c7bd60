# Sourced by the benchmark scripts: the load average and the figures table
# (bench/results/figures.tsv, or ORVANE_BENCH_FIGURES) that `make bench` turns into
# bench/results/table.md.
#   load_now                                  prints the 1-, 5- and 15-minute load averages
#   record_figure FIGURE VALUE TARGET VERDICT [LOAD]
#                                             one row; a later row of the same benchmark
#                                             (ORVANE_BENCH_NAME, else the script's name) and
#                                             figure takes the place of an earlier one
load_now() { cut -d' ' -f1-3 /proc/loadavg; }

record_figure() {
  local file=${ORVANE_BENCH_FIGURES:-bench/results/figures.tsv}
  local bench=${ORVANE_BENCH_NAME:-$(basename "$0" .sh)}
  local load=${5:-$(load_now)} key tmp
  mkdir -p "$(dirname "$file")"
  key="$bench"$'\t'"$1"$'\t'
  tmp=$(mktemp)
  { [ -f "$file" ] && grep -vF -- "$key" "$file" || true; } >"$tmp"
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$bench" "$1" "$2" "$3" "$4" "$load" "$(date -u +%Y-%m-%dT%H:%M:%SZ)" >>"$tmp"
  mv "$tmp" "$file"
}
