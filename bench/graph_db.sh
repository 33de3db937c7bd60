#!/usr/bin/env bash
# The graph database's open: `graphdb_open` of the open root through the dispatcher against a
# connection and the same two probes made directly through the engine's C++ interface, in the
# same run (target: ratio 1.2 or less), and a full open switching between two databases of
# 100,000 entities each. Results: bench/results/graph_db.txt.
#   bench/graph_db.sh [calls] [switches] [entities]   (default 2000 20 100000)
# Needs the build (BUILD, default build); its scratch data folder is removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
driver=${BUILD:-build}/bench/orvane_graph_db_bench
[ -x "$driver" ] || { echo "build $driver first" >&2; exit 1; }
work=$(mktemp -d "${WORK:-/tmp}/orvane-bench-graph.XXXXXX")
trap 'rm -rf "$work"' EXIT
# (beside the figures table, when the runner names another one)
results=$(dirname "${ORVANE_BENCH_FIGURES:-bench/results/figures.tsv}")
mkdir -p "$results"
out=$results/graph_db.txt
result=$(XDG_DATA_HOME="$work/data" "$driver" "$@")
{
  echo "Graph database open ($(date -u +%Y-%m-%dT%H:%M:%SZ), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
  echo "$result"
} | tee "$out"
