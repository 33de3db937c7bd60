#!/usr/bin/env bash
# Runs a Node benchmark of bench/ from web/ (where its packages resolve), its status its own; with
# ORVANE_BENCH_TEE=<file> its output is also written to bench/results/<file>.
#   bench/lib/web_node.sh <name>.mjs [arguments...]
set -euo pipefail
cd "$(dirname "$0")/../../web"
script=$1
shift
if [ -n "${ORVANE_BENCH_TEE:-}" ]; then
  mkdir -p ../bench/results
  node "../bench/$script" "$@" | tee "../bench/results/$ORVANE_BENCH_TEE"
else
  exec node "../bench/$script" "$@"
fi
