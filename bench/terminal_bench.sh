#!/usr/bin/env bash
# The terminal's output throughput: `cat` of a 100 MB file in a session, the back end alone
# against a plain pseudo-terminal reader, then through an application window to a page listener
# under a private Xvfb display. Results in bench/results/terminal.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib/terminal_data.sh
# (the terminal turns each line feed of the data into CR LF)
terminal_bench_setup terminal terminal
ORVANE_BENCH_OUT="$work/backend.txt" "${BUILD:-build}/bench/orvane_terminal_bench" "$work/data.txt" "${RUNS:-5}" || status=$?
cat "$work/backend.txt" >> "$out"
start_display
XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" NO_AT_BRIDGE=1 ORVANE_BENCH_OUT="$out" \
  "${BUILD:-build}/bench/orvane_terminal_app_bench" "$work/data.txt"
exit "${status:-0}"
