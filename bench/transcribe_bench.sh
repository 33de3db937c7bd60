#!/usr/bin/env bash
# transcribe_apple on a 60 s espeak-ng recording through the command dispatcher, against
# pocketsphinx_continuous -infile on the same WAV, the conversion timed beside them. Target: 1.2
# or less. Results: bench/results/transcribe.txt.
#   bench/transcribe_bench.sh [pairs]   (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
driver=${BUILD:-build}/bench/orvane_transcribe_bench
[ -x "$driver" ] || { echo "build $driver first" >&2; exit 1; }
mkdir -p bench/results
"$driver" "${1:-5}" | tee bench/results/transcribe.txt
