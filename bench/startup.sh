#!/usr/bin/env bash
# Start-up time: from exec of the application to its page reporting ready (mounted), under
# Xvfb, median of repeated runs with a warm data folder. Target: 500 ms or less.
#   bench/startup.sh [runs]   (default 15)
set -euo pipefail
cd "$(dirname "$0")/.."
exe=${ORVANE_EXE:-build/src/orvane}
runs=${1:-15}
work=$(mktemp -d /tmp/orvane-bench-startup.XXXXXX)
. setup/display.sh
trap 'stop_display; rm -rf "$work"' EXIT

start_display
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
export ORVANE_REPORT_READY=1 NO_AT_BRIDGE=1

one_run() {
  local start end line
  start=$(date +%s%N)
  coproc APP { exec "$exe" 2>/dev/null; }
  while read -r -t 20 line <&"${APP[0]}"; do
    if [[ $line == "orvane: page ready"* ]]; then
      end=$(date +%s%N)
      break
    fi
  done
  kill "$APP_PID" 2>/dev/null || true
  wait "$APP_PID" 2>/dev/null || true
  [ -n "${end:-}" ] || { echo "the application did not report ready" >&2; exit 1; }
  echo $(((end - start) / 1000000))
}

one_run >/dev/null  # warm-up: creates the data folder and fills the file cache
times=()
for _ in $(seq "$runs"); do times+=("$(one_run)"); done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
median=${sorted[$((runs / 2))]}
mkdir -p bench/results
echo "start-up to page ready: median ${median} ms over ${runs} runs (min ${sorted[0]}, max ${sorted[-1]}); target 500 ms" |
  tee bench/results/startup.txt
