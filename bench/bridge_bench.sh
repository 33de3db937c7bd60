#!/usr/bin/env bash
# The local bridge on 250,000 notes (the nested shape of the workspace benchmark): GET /api/notes
# as a ratio to the same command called in process, and 200 clients at once, with a page
# watching the root, every request answered without error. Results: bench/results/bridge.txt.
#   bench/bridge_bench.sh [runs] [notes] [others]   (default 11 250000 500000)
# Needs about 3 GB under /tmp (WORK to choose another folder), removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-11}
notes=${2:-250000}
others=${3:-500000}
build=${BUILD:-build}
gen=$build/bench/orvane_workspace_bench
driver=$build/bench/orvane_bridge_bench
out=bench/results/bridge.txt
mkdir -p bench/results
for tool in "$gen" "$driver"; do [ -x "$tool" ] || { echo "build $tool first" >&2; exit 1; }; done

work=$(mktemp -d "${WORK:-/tmp}/orvane-bench-bridge.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$gen" gen "$work/ws" nested "$notes" "$others" >&2
result=$("$driver" "$work/ws" "$runs" 200 5)
{
  echo "Local bridge ($(date -u +%Y-%m-%dT%H:%M:%SZ), $(nproc) cores, $runs runs)"
  echo "Tree: $notes notes and $others other files in 11,101 folders under /tmp, page cache warm."
  echo "In process: workspace_list_notes through the dispatcher to its answer's JSON text."
  echo "Over HTTP: GET /api/notes on one kept-alive loopback connection, to the whole body received."
  echo "Concurrent: a page watching the root (WebSocket /api/watch), then 200 clients, each its own"
  echo "connection, 5 requests of GET /api/notes each, all at once."
  echo
  echo "$result"
} | tee "$out"
