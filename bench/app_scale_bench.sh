#!/usr/bin/env bash
# The desktop application on workspaces of 20,000, 100,000 and 250,000 notes (the workspace
# benchmark's generator, 5 links a note), under a private Xvfb display through WebDriver: open →
# tree painted and → page idle, peak and settled memory of the main and the web process, note
# opens against a 1,000-note workspace, search keys. The sizes are a setting (a large size takes a
# long time and several GB under /tmp on a shared machine); a size that fails is reported as not
# measured. Results: bench/results/app-scale.txt.
#   bench/app_scale_bench.sh [sizes]   (default 20000,100000,250000; or ORVANE_APP_SCALE_SIZES)
# Needs the build (BUILD, default build): the application and build/bench/orvane_workspace_bench.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
[ -x "$build/bench/orvane_workspace_bench" ] || { echo "build $build/bench/orvane_workspace_bench first" >&2; exit 1; }
exec bash bench/lib/desktop_node.sh app_scale_bench.mjs "$@"
