#!/usr/bin/env bash
# The terminal's output throughput: `cat` of a 100 MB file in a session, the back end alone
# against a plain pseudo-terminal reader, then through an application window to a page listener
# under a private Xvfb display. Results in bench/results/terminal.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d /tmp/orvane-bench-terminal.XXXXXX)
. setup/display.sh
trap 'stop_display; rm -rf "$work"' EXIT
mkdir -p bench/results
out=bench/results/terminal.txt
: > "$out"
# 100 MB of printable lines of 99 characters (the terminal turns each line feed into CR LF).
(set +o pipefail; head -c 75000000 /dev/urandom | base64 -w 99 | head -c 100000000 > "$work/data.txt")
ORVANE_BENCH_OUT="$work/backend.txt" "${BUILD:-build}/bench/orvane_terminal_bench" "$work/data.txt" "${RUNS:-5}" || status=$?
cat "$work/backend.txt" >> "$out"
start_display
XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" NO_AT_BRIDGE=1 ORVANE_BENCH_OUT="$out" \
  "${BUILD:-build}/bench/orvane_terminal_app_bench" "$work/data.txt"
exit "${status:-0}"
