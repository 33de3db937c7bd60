#!/usr/bin/env bash
# The reference projection store: `graphdb_ingest_reference_graph` of a 20,000-note workspace
# (40,000 resources, 100,000 occurrences) through the dispatcher against the same statements in
# one transaction directly through the engine's C++ interface (target: ratio 1.2 or less), and a
# repeated signature. Results: bench/results/reference_mirror.txt.
#   bench/reference_mirror.sh [notes] [links] [rounds]   (default 20000 100000 3)
# Needs the build (BUILD, default build); its scratch data folder is removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
driver=${BUILD:-build}/bench/orvane_reference_mirror_bench
[ -x "$driver" ] || { echo "build $driver first" >&2; exit 1; }
work=$(mktemp -d "${WORK:-/tmp}/orvane-bench-reference-mirror.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p bench/results
out=bench/results/reference_mirror.txt
result=$(XDG_DATA_HOME="$work/data" "$driver" "$@")
{
  echo "Reference projection store ($(date -u +%Y-%m-%dT%H:%M:%SZ), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
  echo "$result"
} | tee "$out"
