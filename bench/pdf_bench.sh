#!/usr/bin/env bash
# The PDF viewer's benchmark (bench/pdf_bench.mjs) in headless Chromium and in the desktop
# application on a private X display.
#   bench/pdf_bench.sh [runs]   (default 5)
exec bash "$(dirname "$0")/lib/desktop_node.sh" pdf_bench.mjs "$@"
