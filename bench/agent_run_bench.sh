#!/usr/bin/env bash
# An agent run's output throughput: the fake agent CLI, installed as claude in a temporary home,
# prints 100 MB of stream-json lines on a pseudo-terminal; the run's reader turns them into
# "agent://line" events for a counting sink, against a plain reader of a pseudo-terminal running
# the same program and splitting the same output into lines, in interleaved pairs. Targets: the
# ratio 1.3 or less, and the run's peak memory flat (16 MB or less above where it started).
# Results in bench/results/agent_run.txt.
#   bench/agent_run_bench.sh [pairs] [bytes]   (default 5 100000000)
set -euo pipefail
cd "$(dirname "$0")/.."
driver=${BUILD:-build}/bench/orvane_agent_run_bench
[ -x "$driver" ] || { echo "build $driver first" >&2; exit 1; }
mkdir -p bench/results
work=$(mktemp -d /tmp/orvane-bench-agent.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home/.local/bin" "$work/root"
ln -s "$PWD/src/testing/fake_agent.py" "$work/home/.local/bin/claude"
# No login shell to capture: the run's environment is this one.
HOME="$work/home" SHELL= ORVANE_FAKE_AGENT_BYTES="${2:-100000000}" ORVANE_BENCH_OUT=bench/results/agent_run.txt \
  "$driver" "$work/root" "${1:-5}"
