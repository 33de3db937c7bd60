#!/usr/bin/env bash
# The terminal pane's throughput and echo in the application's window under a private Xvfb
# display: `cat` of a 100 MB file painted by xterm against a plain pseudo-terminal reader, and
# keystroke to painted echo. Results in bench/results/terminal_pane.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib/terminal_data.sh
terminal_bench_setup pane terminal_pane
(cd web && node ../bench/lib/bundle_page.mjs ../bench/lib/terminal_pane_page.ts terminalPaneBench "$work/pane.js")
start_display
echo "load: $(uptime)" >> "$out"
XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" NO_AT_BRIDGE=1 ORVANE_BENCH_OUT="$out" \
  "${BUILD:-build}/bench/orvane_terminal_pane_bench" "$work/data.txt" "$work/pane.js" "${ROUNDS:-3}"
