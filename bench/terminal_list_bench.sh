#!/usr/bin/env bash
# The terminal session listing: 20 agent sessions and 5,000 session logs, with ids known against
# one `ps -axo` run, and the wait of a keystroke while the logs are scanned.
# Results in bench/results/terminal_list.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p bench/results
out=bench/results/terminal_list.txt
{ echo "load: $(uptime)"; } > "$out"
ORVANE_BENCH_OUT="$out" "${BUILD:-build}/bench/orvane_terminal_list_bench"
