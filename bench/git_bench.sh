#!/usr/bin/env bash
# The git reading commands on a large repository: 50,000 files, 20,000 commits, 300 branches and
# 500 tags, made with git fast-import. git_status (clean, then with 2,000 modified and 2,000
# untracked files), git_graph, git_commit_context (those changes unstaged, then staged) and
# git_pr_context (a branch with them, against a remote default branch 20 commits back), each
# through the command dispatcher, against the same git command lines started directly by the
# benchmark in the same run, in turns. Target: 1.15 or less each. Results: bench/results/git.txt.
#   bench/git_bench.sh [runs] [files] [commits] [branches] [tags]   (default 21 50000 20000 300 500)
# Needs the build (BUILD, default build) and about 1 GB under /tmp (WORK to choose another
# folder), removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-21}
files=${2:-50000}
commits=${3:-20000}
branches=${4:-300}
tags=${5:-500}
driver=${BUILD:-build}/bench/orvane_git_bench
out=bench/results/git.txt
mkdir -p bench/results
[ -x "$driver" ] || { echo "build $driver first" >&2; exit 1; }

work=$(mktemp -d "${WORK:-/tmp}/orvane-bench-git.XXXXXX")
trap 'rm -rf "$work"' EXIT
repo="$work/repo"
export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null

. bench/lib/git_repo.sh
make_bench_repo "$driver" "$repo" "$files" "$commits" "$branches" "$tags"

report=()
time_line() { report+=("  $("$driver" time "$repo" "$1" "$runs" "$2")  ($2)"); }

time_line git_status "clean"
time_line git_graph "400 of $commits commits, $branches branches"

change_bench_repo "$repo"
time_line git_status "2,000 modified, 2,000 untracked"
time_line git_commit_context "nothing staged: 2,000 modified, 2,000 untracked"

git -C "$repo" add -A
time_line git_commit_context:staged "4,000 files staged"

# A branch one commit past main, measured against a remote default branch 20 commits behind.
git -C "$repo" switch -q -c feature
git -C "$repo" -c user.name="Bench Author" -c user.email=bench@example.org commit -q -m "Feature work on 4,000 files"
git -C "$repo" update-ref refs/remotes/origin/main main~20
git -C "$repo" symbolic-ref refs/remotes/origin/HEAD refs/remotes/origin/main
time_line git_pr_context "21 commits past origin/main"

{
  echo "Git reading commands and review contexts ($(date -u +%Y-%m-%dT%H:%M:%SZ), $(nproc) cores, git $(git --version | cut -d' ' -f3), median of $runs rounds)"
  echo "Repository: $files files, $commits commits, $branches branches, $tags tags, made in $made_ms ms (fast-import and checkout)."
  echo "ours: the command through the dispatcher (its git runs, parsing and JSON); direct: the same git"
  echo "command lines and environment started by the benchmark with posix_spawnp, output read and dropped."
  echo "Target: ratio 1.15 or less."
  printf '%s\n' "${report[@]}"
} | tee "$out"
