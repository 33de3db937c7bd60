#!/usr/bin/env bash
# The PDF viewer's benchmark (bench/pdf_bench.mjs) in headless Chromium and in the desktop
# application on a private X display.
#   bench/pdf_bench.sh [runs]   (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
export ORVANE_EXE=${ORVANE_EXE:-$PWD/build/src/orvane}
export ORVANE_BRIDGE_EXE=${ORVANE_BRIDGE_EXE:-$PWD/build/src/orvane-bridge}
export NO_AT_BRIDGE=1
. setup/display.sh
unset DISPLAY
trap stop_display EXIT
start_display
cd web && node ../bench/pdf_bench.mjs "$@"
