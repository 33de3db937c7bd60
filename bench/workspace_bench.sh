#!/usr/bin/env bash
# Workspace listing and scanning against fd and ripgrep on 250,000 notes in two shapes (nested:
# 11,101 folders; flat: one folder), each side a whole process (exec, one call, its whole output
# written to /dev/null) in interleaved pairs against the faster of the tool's default thread count
# and -j 1 (the ratio the median of the pairs' own ratios, the load beside it), a watched root's
# listing after a one-file change, and the latency from
# a write to its "workspace://changed" event. Targets: list_files and list_notes 1.0 or less
# against fd, scan 1.5 or less against rg, scan peak memory 100 MB or less, the cached listing's
# look-up 5 ms or less, watch latency median 20 ms or less. Results: bench/results/workspace.txt.
#   bench/workspace_bench.sh [runs] [notes] [others]   (default 7 250000 500000)
# At the end the listing, the link index and the scan on the desktop's window channel and the bridge
# (bench/workspace_channel_bench.mjs, the same number of notes).
# Needs fd-find and ripgrep (setup/deps.sh installs them), the build (BUILD, default build) and
# about 6 GB under /tmp (WORK to choose another folder), removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib/figures.sh
runs=${1:-7}
notes=${2:-250000}
others=${3:-500000}
driver=${BUILD:-build}/bench/orvane_workspace_bench
out=bench/results/workspace.txt
mkdir -p bench/results
for tool in fdfind rg /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (setup/deps.sh installs it)" >&2; exit 1; }
done
[ -x "$driver" ] || { echo "build $driver first" >&2; exit 1; }

work=$(mktemp -d "${WORK:-/tmp}/orvane-bench-workspace.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Median wall time in ms of `runs` runs of a command (one warm-up run first), output to /dev/null.
median_ms() {
  "$@" >/dev/null 2>&1 || true
  local times=() start end
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    times+=($(((end - start) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.1f", a[int((NR+1)/2)]/1000}'
}
peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
min() { awk -v a="$1" -v b="$2" 'BEGIN {print (a < b ? a : b)}'; }
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }

report=()
line() { report+=("$(printf "$@")"); }

for shape in nested flat; do
  ws="$work/$shape"
  "$driver" gen "$ws" "$shape" "$notes" "$others" >&2
  fd_all=(fdfind --type f --hidden --no-ignore --color never . "$ws")
  fd_md=(fdfind --type f --hidden --no-ignore --color never -e md . "$ws")
  rg_md=(rg --no-ignore --hidden -g '*.md' -l 'zqxjkvbw-never-there' "$ws")
  # the tool's faster form (default threads or -j 1), then ours against it in interleaved pairs
  versus() {
    local command=$1 target=$2 a b
    shift 2
    a=$(median_ms "$@")
    b=$(median_ms "$1" -j 1 "${@:2}")
    local -a peer=("$@")
    if awk -v a="$a" -v b="$b" 'BEGIN {exit !(b < a)}'; then peer=("$1" -j 1 "${@:2}"); fi
    read -r ours theirs r < <(pairs_ms "$runs" "$driver" run "$ws" "$command" -- "${peer[@]}")
    record_figure "$command ÷ ${peer[0]} ($shape, $notes notes)" "${r}×" "≤ ${target}×" \
      "$(awk -v r="$r" -v t="$target" 'BEGIN {print (r <= t ? "met" : "NOT met")}')"
    echo "$ours $a $b $r"
  }
  load_before=$(load_now)
  read -r files fd_all_d fd_all_1 files_r < <(versus workspace_list_files 1.0 "${fd_all[@]}")
  read -r list fd_md_d fd_md_1 list_r < <(versus workspace_list_notes 1.0 "${fd_md[@]}")
  read -r scan rg_d rg_1 scan_r < <(versus workspace_scan 1.5 "${rg_md[@]}")
  folders=$(median_ms "$driver" run "$ws" workspace_list_folders)
  line '%s shape (%s notes, %s other files; load %s → %s):' "$shape" "$notes" "$others" "$load_before" "$(load_now)"
  line '  %-24s %9s   %-34s %9s %9s %7s' "command" "ours ms" "against" "default" "-j 1" "ratio"
  line '  %-24s %9s   %-34s %9s %9s %7s' workspace_list_files "$files" "fdfind --type f (all files)" "$fd_all_d" "$fd_all_1" "$files_r"
  line '  %-24s %9s   %-34s %9s %9s %7s' workspace_list_notes "$list" "fdfind --type f -e md" "$fd_md_d" "$fd_md_1" "$list_r"
  line '  %-24s %9s   %-34s %9s %9s %7s' workspace_scan "$scan" "rg -g '*.md' (no match: reads all)" "$rg_d" "$rg_1" "$scan_r"
  line '  %-24s %9s' workspace_list_folders "$folders"
  line '  peak memory KiB: scan %s (rg %s), list_files %s (fdfind %s), list_notes %s' \
    "$(peak_kib "$driver" run "$ws" workspace_scan)" "$(peak_kib "${rg_md[@]}")" \
    "$(peak_kib "$driver" run "$ws" workspace_list_files)" "$(peak_kib "${fd_all[@]}")" \
    "$(peak_kib "$driver" run "$ws" workspace_list_notes)"
  line '  watched root, listing after a one-file change (look-up: call to answer; answer: to its last byte):'
  for command in workspace_list_notes workspace_list_files workspace_list_folders workspace_scan; do
    cached=$("$driver" cached "$ws" "$command" 21)
    line '    %-24s look-up %7s ms   answer %8s ms   (first, filling the cache: %s ms)' "$command" \
      "$(field lookup_median_ms <<<"$cached")" "$(field answer_median_ms <<<"$cached")" "$(field first_ms <<<"$cached")"
  done
  if [ "$shape" = nested ]; then
    watch_line=$("$driver" watch "$ws" 101)
    line '  watch latency, write of a note to its event: median %s ms (%s)' "$(field median_ms <<<"$watch_line")" "$watch_line"
  fi
  line ''
  rm -rf "$ws"
done

{
  echo "Workspace listing, scanning and watching ($(date -u +%Y-%m-%dT%H:%M:%SZ), $(nproc) cores, $runs runs each, page cache warm)"
  echo "Both sides whole processes (exec, one call, the whole output written to /dev/null): ours is"
  echo "orvane_workspace_bench run, the command through the dispatcher with its answer streamed out;"
  echo "theirs against the faster of the tool's default thread count and -j 1 (each side's median"
  echo "shown); ours and that form in interleaved pairs, the ratio the median of the pairs' ratios."
  echo
  printf '%s\n' "${report[@]}"
} | tee "$out"

# The same listing, the link index and the scan on the roads the pages take: the desktop
# application's window channel against the local bridge (bench/workspace_channel_bench.mjs;
# results in bench/results/workspace-channel.txt).
bash bench/lib/desktop_node.sh workspace_channel_bench.mjs "$notes"
