#!/usr/bin/env bash
# The ontology reads: `graphdb_ontology_graph` (limit 50,000), `graphdb_ontology_schema` and
# `graphdb_ontology_stats` on 50,000 entities, 100,000 stated and 25,000 inferred relations and
# 500 object types, through the dispatcher against the same queries run directly through the
# engine's C++ interface in the same process (ratios reported), and the time of one
# `graphdb_clear_ontology`. Results: bench/results/ontology.txt.
#   bench/ontology.sh [entities] [relations] [types] [rounds]   (default 50000 100000 500 5)
# Needs the build (BUILD, default build); its scratch data folder is removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
driver=${BUILD:-build}/bench/orvane_ontology_bench
[ -x "$driver" ] || { echo "build $driver first" >&2; exit 1; }
work=$(mktemp -d "${WORK:-/tmp}/orvane-bench-ontology.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p bench/results
out=bench/results/ontology.txt
result=$(XDG_DATA_HOME="$work/data" "$driver" "$@")
{
  echo "Ontology reads ($(date -u +%Y-%m-%dT%H:%M:%SZ), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
  echo "$result"
} | tee "$out"
