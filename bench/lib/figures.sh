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

# Interleaved pairs of two whole commands (ours, then the peer, after one uncounted pair), each run
# with its output to /dev/null, in wall time; prints "OURS_MS PEER_MS RATIO": the medians of each
# side and the median of the pairs' own ratios ours ÷ peer.
#   pairs_ms RUNS ours... -- peer...
pairs_ms() {
  local runs=$1 i start mid end
  shift
  local -a ours=() peer=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do ours+=("$1"); shift; done
  shift
  peer=("$@")
  "${ours[@]}" >/dev/null 2>&1 || true
  "${peer[@]}" >/dev/null 2>&1 || true
  local -a a=() b=() r=()
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    "${ours[@]}" >/dev/null 2>&1 || true
    mid=$(date +%s%N)
    "${peer[@]}" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    a+=($(((mid - start) / 1000)))
    b+=($(((end - mid) / 1000)))
    r+=("$(awk -v x="${a[-1]}" -v y="${b[-1]}" 'BEGIN {printf "%.4f", x / y}')")
  done
  local med='{v[NR]=$1} END {print (NR % 2 ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2)}'
  printf '%.1f %.1f %.2f\n' \
    "$(printf '%s\n' "${a[@]}" | sort -g | awk "$med" | awk '{print $1 / 1000}')" \
    "$(printf '%s\n' "${b[@]}" | sort -g | awk "$med" | awk '{print $1 / 1000}')" \
    "$(printf '%s\n' "${r[@]}" | sort -g | awk "$med")"
}
