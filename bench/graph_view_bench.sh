#!/usr/bin/env bash
# The graph view's benchmark (bench/graph_view_bench.mjs) in the desktop application on a private
# X display.
#   bench/graph_view_bench.sh [runs]   (default 7)
exec bash "$(dirname "$0")/lib/desktop_node.sh" graph_view_bench.mjs "$@"
