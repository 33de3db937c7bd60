#!/usr/bin/env bash
# The local bridge: GET /api/notes on the 100,000-file workspace of the workspace benchmark, as a
# ratio to the same command called in process (target 1.2 or less), and 200 clients at once,
# every request answered without error. Results: bench/results/bridge.txt.
#   bench/bridge_bench.sh [runs]   (default 21)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-21}
build=${BUILD:-build}
gen=$build/bench/orvane_workspace_bench
driver=$build/bench/orvane_bridge_bench
out=bench/results/bridge.txt
for tool in "$gen" "$driver"; do [ -x "$tool" ] || { echo "build $tool first" >&2; exit 1; }; done

work=$(mktemp -d /tmp/orvane-bench-bridge.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$gen" gen "$work/ws" 100000 20000 >&2
result=$("$driver" "$work/ws" "$runs" 200 5)
{
  echo "Local bridge ($(date -u +%Y-%m-%dT%H:%M:%SZ), $(nproc) cores, $runs runs)"
  echo "Tree: 100,000 files (20,000 notes) under /tmp, page cache warm."
  echo "In process: workspace_list_notes through the dispatcher to its answer's JSON text."
  echo "Over HTTP: GET /api/notes on one kept-alive loopback connection, to the whole body received."
  echo "Concurrent: 200 clients, each its own connection, 5 requests each, all at once."
  echo
  echo "$result"
} | tee "$out"
