#!/usr/bin/env bash
# Start-up time under Xvfb, with a warm data folder: from exec to the page reporting it has
# mounted, for the application (its "page ready" line) against its floor, a plain GTK + WebKitGTK
# window serving the same embedded static export through the same scheme (bench/startup_peer.cpp),
# in interleaved pairs; and that window with a trivial page, so that the front end's own boot is
# the difference. Figures: the median of the per-pair ratios application ÷ plain window (target
# 1.1 or less: the shell adds nothing over the floor beyond noise) and the medians of the per-round
# differences. Results: bench/results/startup.txt and the figures table.
#   bench/startup.sh [rounds]   (default 15)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib/figures.sh
exe=${ORVANE_EXE:-build/src/orvane}
peer=${BUILD:-build}/bench/orvane_startup_peer
rounds=${1:-15}
for tool in "$exe" "$peer"; do [ -x "$tool" ] || { echo "build $tool first" >&2; exit 1; }; done
work=$(mktemp -d /tmp/orvane-bench-startup.XXXXXX)
. setup/display.sh
trap 'stop_display; rm -rf "$work"' EXIT

start_display
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
export ORVANE_REPORT_READY=1 NO_AT_BRIDGE=1

# ms from exec of the command to its "orvane: page ready" line; fails when it never comes
one_run() {
  local start end= line
  start=$(date +%s%N)
  coproc APP { exec "$@" 2>/dev/null; }
  while read -r -t 60 line <&"${APP[0]}"; do
    if [[ $line == "orvane: page ready"* ]]; then
      end=$(date +%s%N)
      break
    fi
  done
  kill "$APP_PID" 2>/dev/null || true
  wait "$APP_PID" 2>/dev/null || true
  [ -n "$end" ] || { echo "$1 did not report its page ready" >&2; return 1; }
  echo $(((end - start) / 1000000))
}

# warm-up: the data folders made and the file cache filled, for each side
one_run "$exe" >/dev/null
one_run "$peer" >/dev/null
one_run "$peer" trivial >/dev/null
load_before=$(load_now)
app=() plain=() bare=()
for _ in $(seq "$rounds"); do
  app+=("$(one_run "$exe")")
  plain+=("$(one_run "$peer")")
  bare+=("$(one_run "$peer" trivial)")
done
load="$load_before → $(load_now)"
med() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR % 2 ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2)}'; }
per_round() { # op a[] b[]: the per-round values a op b
  local op=$1 i
  shift
  local -a a=("${@:1:rounds}") b=("${@:rounds+1}")
  for ((i = 0; i < rounds; i++)); do awk -v x="${a[i]}" -v y="${b[i]}" "BEGIN {printf \"%.4f\\n\", x $op y}"; done
}
ratios=($(per_round / "${app[@]}" "${plain[@]}"))
shell_extra=($(per_round - "${app[@]}" "${plain[@]}"))
boot=($(per_round - "${plain[@]}" "${bare[@]}"))
ratio=$(med "${ratios[@]}")
verdict=$(awk -v r="$ratio" 'BEGIN {print (r <= 1.1 ? "met" : "NOT met")}')
mkdir -p bench/results
{
  echo "Start-up to page ready ($(date -u +%Y-%m-%dT%H:%M:%SZ), $(nproc) cores, $rounds rounds of application, plain window, trivial page; load $load)"
  echo "  application (exec → \"page ready\"): median $(med "${app[@]}") ms (rounds: ${app[*]})"
  echo "  plain GTK + WebKitGTK window, same export: median $(med "${plain[@]}") ms (rounds: ${plain[*]})"
  echo "  the same window, a trivial page: median $(med "${bare[@]}") ms (rounds: ${bare[*]})"
  printf '  application ÷ plain window: %.2f× (median of %s per-round ratios: %s); target 1.1× or less: %s\n' \
    "$ratio" "$rounds" "$(printf '%.2f ' "${ratios[@]}")" "$verdict"
  echo "  the shell's own addition (application − plain window): median $(med "${shell_extra[@]}") ms"
  echo "  the front end's boot (plain window − trivial page): median $(med "${boot[@]}") ms"
} | tee bench/results/startup.txt
record_figure "application ÷ plain GTK+WebKitGTK window on the same export, start-up" "$(printf '%.2f×' "$ratio")" "≤ 1.1×" "$verdict" "$load"
record_figure "application start-up to page ready" "$(med "${app[@]}") ms" "" "" "$load"
record_figure "front end's boot (same window: export − trivial page)" "$(med "${boot[@]}") ms" "" "" "$load"
