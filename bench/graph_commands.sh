#!/usr/bin/env bash
# The note-link commands: `graphdb_sync_graph` of 20,000 notes and 100,000 links and
# `graphdb_related` with hops 1 to 5 on that graph, through the dispatcher against the same
# statements run directly through the engine's C++ interface in the same process (target: ratio
# 1.2 or less each). Results: bench/results/graph_commands.txt.
#   bench/graph_commands.sh [notes] [links] [rounds]   (default 20000 100000 3; rounds 0 times
#   only the one-note change and graphdb_related, after one untimed full sync)
# Needs the build (BUILD, default build); its scratch data folder is removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
driver=${BUILD:-build}/bench/orvane_graph_commands_bench
[ -x "$driver" ] || { echo "build $driver first" >&2; exit 1; }
work=$(mktemp -d "${WORK:-/tmp}/orvane-bench-graph-commands.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p bench/results
out=bench/results/graph_commands.txt
result=$(XDG_DATA_HOME="$work/data" "$driver" "$@")
{
  echo "Graph note-link commands ($(date -u +%Y-%m-%dT%H:%M:%SZ), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
  echo "$result"
} | tee "$out"
