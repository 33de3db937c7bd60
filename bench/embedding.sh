#!/usr/bin/env bash
# Entity embeddings: `graphdb_reindex_embeddings` of 50,000 entities (time and peak memory), and
# `graphdb_semantic_search` over their stored embeddings through the dispatcher against the same
# Cypher read of those rows directly through the engine's C++ interface in the same process
# (target: ratio 3 or less). Results: bench/results/embedding.txt.
#   bench/embedding.sh [entities] [rounds]   (default 50000 5)
# Needs the build (BUILD, default build); its scratch data folder is removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
driver=${BUILD:-build}/bench/orvane_embedding_bench
[ -x "$driver" ] || { echo "build $driver first" >&2; exit 1; }
work=$(mktemp -d "${WORK:-/tmp}/orvane-bench-embedding.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p bench/results
out=bench/results/embedding.txt
result=$(XDG_DATA_HOME="$work/data" "$driver" "$@")
{
  echo "Entity embeddings ($(date -u +%Y-%m-%dT%H:%M:%SZ), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
  echo "$result"
} | tee "$out"
