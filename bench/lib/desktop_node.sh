#!/usr/bin/env bash
# Runs a Node benchmark of bench/ from web/ with the built application (ORVANE_EXE) and bridge
# (ORVANE_BRIDGE_EXE) and a private X display.
#   bench/lib/desktop_node.sh <name>.mjs [arguments...]
set -euo pipefail
cd "$(dirname "$0")/../.."
script=$1
shift
export ORVANE_EXE=${ORVANE_EXE:-$PWD/build/src/orvane}
export ORVANE_BRIDGE_EXE=${ORVANE_BRIDGE_EXE:-$PWD/build/src/orvane-bridge}
export NO_AT_BRIDGE=1
. setup/display.sh
unset DISPLAY
trap stop_display EXIT
start_display
cd web && node "../bench/$script" "$@"
