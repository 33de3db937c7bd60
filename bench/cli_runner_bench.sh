#!/usr/bin/env bash
# The CLI agent runner's benchmark (bench/cli_runner_bench.mjs) in the desktop application on a
# private X display.
#   bench/cli_runner_bench.sh [runs] [lines]   (default 5 runs of 100000 lines)
exec bash "$(dirname "$0")/lib/desktop_node.sh" cli_runner_bench.mjs "$@"
