#!/usr/bin/env bash
# Every benchmark, in turn, as `make bench` runs them: each runs even when an earlier one failed,
# and the exit status is non-zero when any failed, naming which (and with what status). The
# desktop benchmarks get the built application (ORVANE_EXE, ORVANE_BRIDGE_EXE) and a private X
# display (DISPLAY). At the end bench/results/table.md lists every recorded figure against its
# target, with the load average it was measured at.
#   bench/run.sh
# ORVANE_BENCH_ONLY=a,b runs only the benchmarks named so (ORVANE_BENCH_ARGS, split at spaces, is
# then given to each: sizes for a quick look); ORVANE_BENCH_BREAK=a,b runs those with a driver that
# fails on purpose (ORVANE_BENCH_CRASH=1), to show that the failure fails the run.
# ORVANE_BENCH_FIGURES names another figures file (the table is written beside it).
set -uo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
export BUILD=$build
export ORVANE_EXE=${ORVANE_EXE:-$PWD/$build/src/orvane}
export ORVANE_BRIDGE_EXE=${ORVANE_BRIDGE_EXE:-$PWD/$build/src/orvane-bridge}
export ORVANE_BENCH_FIGURES=${ORVANE_BENCH_FIGURES:-$PWD/bench/results/figures.tsv}
export NO_AT_BRIDGE=1
mkdir -p bench/results

# name and command line of each benchmark, in the order they run
benches=(
  "startup|bash bench/startup.sh"
  "ipc|bash bench/ipc.sh"
  "workspace|bash bench/workspace_bench.sh"
  "app_scale|bash bench/app_scale_bench.sh"
  "graph_db|bash bench/graph_db.sh"
  "graph_commands|bash bench/graph_commands.sh"
  "embedding|bash bench/embedding.sh"
  "ontology|bash bench/ontology.sh"
  "ontology_writes|bash bench/ontology_writes.sh"
  "reference_mirror|bash bench/reference_mirror.sh"
  "bridge|bash bench/bridge_bench.sh"
  "git|bash bench/git_bench.sh"
  "pim|bash bench/pim_bench.sh"
  "mail|bash bench/mail_bench.sh"
  "transcribe|bash bench/transcribe_bench.sh"
  "tree|env ORVANE_BENCH_TEE=tree.txt bash bench/lib/web_node.sh tree_bench.mjs"
  "editor|bash bench/lib/web_node.sh editor_bench.mjs"
  "quickopen|env ORVANE_BENCH_TEE=quickopen.txt bash bench/lib/web_node.sh quickopen_bench.mjs"
  "editor_links|bash bench/lib/web_node.sh editor_links_bench.mjs"
  "pdf|bash bench/pdf_bench.sh"
  "search|bash bench/lib/web_node.sh search_bench.mjs"
  "extract|node bench/extract_bench.mjs"
  "terminal|bash bench/terminal_bench.sh"
  "terminal_pane|bash bench/terminal_pane_bench.sh"
  "terminal_list|bash bench/terminal_list_bench.sh"
  "agent_run|bash bench/agent_run_bench.sh"
  "secret|bash bench/lib/desktop_node.sh secret_bench.mjs"
  "hub_records|bash bench/lib/desktop_node.sh hub_records_bench.mjs"
  "share_typing|bash bench/lib/web_node.sh share_typing_bench.mjs"
  "links|bash bench/lib/web_node.sh links_bench.mjs"
  "reference_projection|bash bench/lib/web_node.sh reference_projection_bench.mjs"
  "reasoning|bash bench/lib/web_node.sh reasoning_bench.mjs"
  "schedule|bash bench/lib/web_node.sh schedule_bench.mjs"
  "graph_canvas|bash bench/lib/web_node.sh graph_canvas_bench.mjs"
  "personal_views|bash bench/lib/web_node.sh personal_views_bench.mjs"
  "chat_panel|bash bench/lib/web_node.sh chat_panel_bench.mjs"
  "hub|bash bench/lib/web_node.sh hub_bench.mjs"
  "workflow_canvas|bash bench/lib/web_node.sh workflow_canvas_bench.mjs"
  "graph_view|bash bench/graph_view_bench.sh"
  "object_action|bash bench/object_action_bench.sh"
  "cli_runner|bash bench/cli_runner_bench.sh"
  "ontology_context|bash bench/ontology_context_bench.sh"
  "task_run|bash bench/task_run_bench.sh"
  "xlsx|node bench/xlsx_bench.mjs"
  "mindmap|node bench/mindmap_bench.mjs"
  "git_panel|node bench/git_panel_bench.mjs"
  "mindmap_union|node bench/mindmap_union_bench.mjs"
  "git_window|node bench/git_window_bench.mjs"
  "tools|node bench/tools_bench.mjs"
  "link_digest|bash bench/lib/web_node.sh link_digest_bench.mjs"
)

listed() { [[ ",$1," == *",$2,"* ]]; }

# One private display for the benchmarks that want one and take DISPLAY as given (the scripts that
# start their own display keep doing so).
. setup/display.sh
unset DISPLAY
start_display || { echo "no X display: the desktop benchmarks cannot run" >&2; exit 1; }
trap stop_display EXIT

failed=()
ran=0
for entry in "${benches[@]}"; do
  name=${entry%%|*}
  read -r -a command <<<"${entry#*|} ${ORVANE_BENCH_ARGS:-}"
  if [ -n "${ORVANE_BENCH_ONLY:-}" ] && ! listed "$ORVANE_BENCH_ONLY" "$name"; then continue; fi
  crash=()
  if [ -n "${ORVANE_BENCH_BREAK:-}" ] && listed "$ORVANE_BENCH_BREAK" "$name"; then crash=(ORVANE_BENCH_CRASH=1); fi
  echo "== $name: ${command[*]}"
  ran=$((ran + 1))
  env ORVANE_BENCH_NAME="$name" "${crash[@]}" "${command[@]}"
  status=$?
  if [ "$status" != 0 ]; then
    failed+=("$name (status $status)")
    echo "== $name FAILED with status $status" >&2
  fi
done

node bench/lib/table.mjs "$ORVANE_BENCH_FIGURES" "${failed[@]}"
if [ "$ran" = 0 ]; then
  echo "no benchmark is named ${ORVANE_BENCH_ONLY:-}" >&2
  exit 2
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed benchmarks: ${failed[*]}" >&2
  exit 1
fi
echo "all $ran benchmarks ran; figures against their targets: $(dirname "$ORVANE_BENCH_FIGURES")/table.md"
