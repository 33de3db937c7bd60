# The set-up of the terminal throughput benchmarks: sourced by bench/terminal_bench.sh and
# bench/terminal_pane_bench.sh from the checkout's top.
#   terminal_bench_setup SCRATCH RESULTS
# Sets work to a scratch folder /tmp/orvane-bench-SCRATCH.* and out to bench/results/RESULTS.txt
# (emptied), sources setup/display.sh, removes the folder and stops any display on exit, and writes
# 100 MB of printable lines of 99 characters to "$work/data.txt".
terminal_bench_setup() {
  work=$(mktemp -d "/tmp/orvane-bench-$1.XXXXXX")
  . setup/display.sh
  trap 'stop_display; rm -rf "$work"' EXIT
  mkdir -p bench/results
  out=bench/results/$2.txt
  : > "$out"
  (set +o pipefail; head -c 75000000 /dev/urandom | base64 -w 99 | head -c 100000000 > "$work/data.txt")
}
