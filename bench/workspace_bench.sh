#!/usr/bin/env bash
# Workspace listing and scanning against fd and ripgrep on one generated tree, and the latency
# from a write to its "workspace://changed" event. Targets: each ratio (ours / theirs) 1.0 or
# less; watch latency median 20 ms or less. Results: bench/results/workspace.txt.
#   bench/workspace_bench.sh [runs]   (default 11)
# Needs fd-find and ripgrep (setup/deps.sh installs them) and the build (BUILD, default build).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-11}
driver=${BUILD:-build}/bench/orvane_workspace_bench
out=bench/results/workspace.txt
for tool in fdfind rg /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (setup/deps.sh installs it)" >&2; exit 1; }
done
[ -x "$driver" ] || { echo "build $driver first" >&2; exit 1; }

work=$(mktemp -d /tmp/orvane-bench-workspace.XXXXXX)
trap 'rm -rf "$work"' EXIT
ws="$work/ws"
"$driver" gen "$ws" 100000 20000 >&2

# Median wall time in ms of `runs` runs of a command (one warm-up run first), output discarded.
median_ms() {
  "$@" >/dev/null 2>&1 || true
  local times=() start end
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    times+=($(((end - start) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.2f", a[int((NR+1)/2)]/1000}'
}
peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
ours() { "$driver" time "$ws" "$1" "$runs" | sed -n "s/.*median_ms=\([0-9.]*\).*/\1/p"; }
ours_peak() { "$driver" time "$ws" "$1" 1 | sed -n "s/.*peak_kib=\([0-9]*\).*/\1/p"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
min() { awk -v a="$1" -v b="$2" 'BEGIN {print (a < b ? a : b)}'; }

fd_all=(fdfind --type f --hidden --no-ignore --color never . "$ws")
fd_md=(fdfind --type f --hidden --no-ignore --color never -e md . "$ws")
rg_md=(rg --no-ignore --hidden -g '*.md' -l 'zqxjkvbw-never-there' "$ws")

files_ours=$(ours workspace_list_files)
notes_ours=$(ours workspace_list_notes)
scan_ours=$(ours workspace_scan)
folders_ours=$(ours workspace_list_folders)
fd_all_default=$(median_ms "${fd_all[@]}")
fd_all_one=$(median_ms "${fd_all[@]:0:1}" -j 1 "${fd_all[@]:1}")
fd_md_default=$(median_ms "${fd_md[@]}")
fd_md_one=$(median_ms "${fd_md[@]:0:1}" -j 1 "${fd_md[@]:1}")
rg_default=$(median_ms "${rg_md[@]}")
rg_one=$(median_ms "${rg_md[@]:0:1}" -j 1 "${rg_md[@]:1}")
fd_all_best=$(min "$fd_all_default" "$fd_all_one")
fd_md_best=$(min "$fd_md_default" "$fd_md_one")
rg_best=$(min "$rg_default" "$rg_one")

watch_line=$("$driver" watch "$ws" 101)
watch_median=$(sed -n "s/.*median_ms=\([0-9.]*\).*/\1/p" <<<"$watch_line")

{
  echo "Workspace listing, scanning and watching ($(date -u +%Y-%m-%dT%H:%M:%SZ), $(nproc) cores, $runs runs each)"
  echo "Tree: 100,000 files (20,000 notes, sidecars, other files) in 2,220 nested folders under /tmp, page cache warm."
  echo "Ours: through the command dispatcher in process, from dispatch to the answer's JSON value."
  echo "Theirs: whole processes (start-up included), output to /dev/null; ratios against the faster of"
  echo "the tool's default thread count and -j 1."
  echo
  printf '%-24s %10s   %-34s %10s %10s %7s\n' "command" "ours ms" "against" "default" "-j 1" "ratio"
  printf '%-24s %10s   %-34s %10s %10s %7s\n' workspace_list_files "$files_ours" "fdfind --type f (all files)" \
    "$fd_all_default" "$fd_all_one" "$(ratio "$files_ours" "$fd_all_best")"
  printf '%-24s %10s   %-34s %10s %10s %7s\n' workspace_list_notes "$notes_ours" "fdfind --type f -e md" \
    "$fd_md_default" "$fd_md_one" "$(ratio "$notes_ours" "$fd_md_best")"
  printf '%-24s %10s   %-34s %10s %10s %7s\n' workspace_scan "$scan_ours" "rg -g '*.md' (no match: reads all)" \
    "$rg_default" "$rg_one" "$(ratio "$scan_ours" "$rg_best")"
  printf '%-24s %10s\n' workspace_list_folders "$folders_ours"
  echo
  echo "Peak memory (KiB, maximum resident set of one process doing one warm-up and one timed call):"
  printf '  %-24s %8s   %-14s %8s\n' workspace_list_files "$(ours_peak workspace_list_files)" fdfind "$(peak_kib "${fd_all[@]}")"
  printf '  %-24s %8s   %-14s %8s\n' workspace_list_notes "$(ours_peak workspace_list_notes)" "fdfind -e md" "$(peak_kib "${fd_md[@]}")"
  printf '  %-24s %8s   %-14s %8s\n' workspace_scan "$(ours_peak workspace_scan)" rg "$(peak_kib "${rg_md[@]}")"
  echo
  echo "Watch latency, write of a note to its \"workspace://changed\" event: median $watch_median ms (target 20 ms)"
  echo "  ($watch_line)"
} | tee "$out"
