#!/usr/bin/env bash
# The local bridge on 250,000 notes (the nested shape of the workspace benchmark): GET /api/notes
# as a ratio to the same command called in process (both streamed, in interleaved pairs), and 200
# clients at once, without and with a page watching the root, every request answered without error. Then GET /api/git/status on the git
# benchmark's repository (50,000 files, 20,000 commits, 300 branches, 500 tags), clean and with
# 2,000 modified and 2,000 untracked files, against git_status in process: target 1.2 or less.
# Results: bench/results/bridge.txt.
#   bench/bridge_bench.sh [runs] [notes] [others] [files] [commits]   (default 11 250000 500000 50000 20000)
# PART=notes or PART=git runs one half alone. Needs about 4 GB under /tmp (WORK to choose another
# folder), removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-11}
notes=${2:-250000}
others=${3:-500000}
files=${4:-50000}
commits=${5:-20000}
part=${PART:-all}
build=${BUILD:-build}
gen=$build/bench/orvane_workspace_bench
driver=$build/bench/orvane_bridge_bench
git_driver=$build/bench/orvane_git_bench
out=bench/results/bridge.txt
mkdir -p bench/results
for tool in "$gen" "$driver" "$git_driver"; do [ -x "$tool" ] || { echo "build $tool first" >&2; exit 1; }; done

work=$(mktemp -d "${WORK:-/tmp}/orvane-bench-bridge.XXXXXX")
trap 'rm -rf "$work"' EXIT
{
  echo "Local bridge ($(date -u +%Y-%m-%dT%H:%M:%SZ), $(nproc) cores, $runs runs, load before: $(cut -d' ' -f1-3 /proc/loadavg))"
  if [ "$part" != git ]; then
    "$gen" gen "$work/ws" nested "$notes" "$others" >&2
    result=$("$driver" "$work/ws" "$runs" 200 5)
    rm -rf "$work/ws"
    echo "Tree: $notes notes and $others other files in 11,101 folders under /tmp, page cache warm."
    echo "In process: workspace_list_notes through the dispatcher in its streamed form, read to its last byte."
    echo "Over HTTP: GET /api/notes on one kept-alive loopback connection, to the whole body received (the"
    echo "bridge streams the same answer). In interleaved pairs; the ratio is the median of the pairs' ratios."
    echo "Concurrent: 200 clients, each its own connection, all at once: first 1 request each with nothing"
    echo "watching the root (each listing walks the folder), then a page watching the root (WebSocket"
    echo "/api/watch) and 5 requests each (listings from the watcher's cache)."
    echo
    echo "$result"
  fi
  if [ "$part" != notes ]; then
    export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null
    . bench/lib/git_repo.sh
    make_bench_repo "$git_driver" "$work/repo" "$files" "$commits" 300 500
    clean=$("$driver" git "$work/repo" "$runs" clean)
    change_bench_repo "$work/repo"
    changed=$("$driver" git "$work/repo" "$runs" "2,000-modified-2,000-untracked")
    echo
    echo "Repository: $files files, $commits commits, 300 branches, 500 tags (git fast-import, $made_ms ms)."
    echo "In process: git_status through the dispatcher to its answer's JSON text; over HTTP: GET"
    echo "/api/git/status on one kept-alive connection to the whole body; in turns, medians. Target: ratio 1.2 or less."
    echo
    echo "$clean"
    echo "$changed"
  fi
  echo "Load after: $(cut -d' ' -f1-3 /proc/loadavg)"
} | tee "$out"
