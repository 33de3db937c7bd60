#!/usr/bin/env bash
# Runs a Node benchmark of bench/ from web/ (where its packages resolve), its status its own; with
# ORVANE_BENCH_TEE=<file> its output is also written to bench/results/<file> (or to <file>, when it
# is an absolute path).
#   bench/lib/web_node.sh <name>.mjs [arguments...]
set -euo pipefail
cd "$(dirname "$0")/../../web"
script=$1
shift
if [ -n "${ORVANE_BENCH_TEE:-}" ]; then
  kept=$ORVANE_BENCH_TEE
  [[ $kept == /* ]] || kept=../bench/results/$kept
  mkdir -p "$(dirname "$kept")"
  node "../bench/$script" "$@" | tee "$kept"
else
  exec node "../bench/$script" "$@"
fi
