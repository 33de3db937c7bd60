#!/usr/bin/env bash
# The object-action benchmark (bench/object_action_bench.mjs) in the desktop application on a
# private X display.
#   bench/object_action_bench.sh [runs]   (default 9)
exec bash "$(dirname "$0")/lib/desktop_node.sh" object_action_bench.mjs "$@"
