#!/usr/bin/env bash
# The ontology context's benchmark (bench/ontology_context_bench.mjs) in the desktop application
# on a private X display.
#   bench/ontology_context_bench.sh [runs]   (default 9)
exec bash "$(dirname "$0")/lib/desktop_node.sh" ontology_context_bench.mjs "$@"
