#!/usr/bin/env bash
# mail_messages (limit 100) on a Maildir of 100,000 messages through the command dispatcher,
# against listing cur/ and new/ and parsing the same 100 files with GMime directly. Target: 1.3 or
# less. The folder is made under WORK (default /tmp) and removed after. Results:
# bench/results/mail.txt.
#   bench/mail_bench.sh [pairs] [messages]   (default 11 100000)
set -euo pipefail
cd "$(dirname "$0")/.."
driver=${BUILD:-build}/bench/orvane_mail_bench
[ -x "$driver" ] || { echo "build $driver first" >&2; exit 1; }
mkdir -p bench/results
"$driver" "${1:-11}" "${2:-100000}" | tee bench/results/mail.txt
