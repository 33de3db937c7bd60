#!/usr/bin/env bash
# The hub's background task run's benchmark (bench/task_run_bench.mjs) in the desktop application
# on a private X display.
#   bench/task_run_bench.sh [runs] [lines]   (default 5 runs of 100000 lines)
exec bash "$(dirname "$0")/lib/desktop_node.sh" task_run_bench.mjs "$@"
