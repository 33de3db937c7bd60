#!/usr/bin/env bash
# Runs the command-channel benchmark under a private Xvfb display.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d /tmp/orvane-bench-ipc.XXXXXX)
trap 'if [ -n "${xvfb_pid:-}" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
if [ -z "${DISPLAY:-}" ]; then
  exec 7< <(Xvfb -displayfd 1 -screen 0 1600x1000x24 -nolisten tcp 2>/dev/null)
  xvfb_pid=$!
  read -r -t 20 display <&7
  export DISPLAY=":$display"
fi
mkdir -p bench/results
XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" NO_AT_BRIDGE=1 ORVANE_BENCH_OUT=bench/results/ipc.txt \
  "${BUILD:-build}/bench/orvane_ipc_bench" "$@"
