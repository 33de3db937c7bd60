#!/usr/bin/env bash
# Runs the command-channel benchmark under a private Xvfb display.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d /tmp/orvane-bench-ipc.XXXXXX)
. setup/display.sh
trap 'stop_display; rm -rf "$work"' EXIT
start_display
mkdir -p bench/results
XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" NO_AT_BRIDGE=1 ORVANE_BENCH_OUT=bench/results/ipc.txt \
  "${BUILD:-build}/bench/orvane_ipc_bench" "$@"
