#!/usr/bin/env bash
# The object-action benchmark (bench/object_action_bench.mjs) in the desktop application on a
# private X display.
#   bench/object_action_bench.sh [runs]   (default 9)
set -euo pipefail
cd "$(dirname "$0")/.."
export ORVANE_EXE=${ORVANE_EXE:-$PWD/build/src/orvane}
export NO_AT_BRIDGE=1
. setup/display.sh
unset DISPLAY
trap stop_display EXIT
start_display
cd web && node ../bench/object_action_bench.mjs "$@"
