#!/usr/bin/env bash
# The ontology's writes: `graphdb_ingest_ontology` of 1,000 entities and 3,000 relations into a
# 20,000-entity graph and `graphdb_replace_ontology_inferences` with 20,000 relations, through the
# dispatcher against the same statements and embedding work run directly through the engine's C++
# interface in the same process (ratios reported), and the time of one
# `graphdb_remove_ontology_source`. Results: bench/results/ontology_writes.txt.
#   bench/ontology_writes.sh [entities] [batch] [inferred] [rounds]   (default 20000 1000 20000 5)
# Needs the build (BUILD, default build); its scratch data folder is removed afterwards. Exits with
# the driver's status when the driver fails.
set -euo pipefail
cd "$(dirname "$0")/.."
driver=${BUILD:-build}/bench/orvane_ontology_writes_bench
[ -x "$driver" ] || { echo "build $driver first" >&2; exit 1; }
work=$(mktemp -d "${WORK:-/tmp}/orvane-bench-ontology-writes.XXXXXX")
trap 'rm -rf "$work"' EXIT
# (beside the figures table, when the runner names another one)
results=$(dirname "${ORVANE_BENCH_FIGURES:-bench/results/figures.tsv}")
mkdir -p "$results"
out=$results/ontology_writes.txt
status=0
result=$(XDG_DATA_HOME="$work/data" "$driver" "$@") || status=$?
[ "$status" = 0 ] || result="$result
(the driver ended with status $status after these figures)"
{
  echo "Ontology writes ($(date -u +%Y-%m-%dT%H:%M:%SZ), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
  echo "$result"
} | tee "$out"
# A driver that failed fails the benchmark (its figures so far are kept above).
exit "$status"
