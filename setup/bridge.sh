#!/usr/bin/env bash
# Serves ORVANE to a browser with real files: the local bridge for the given folders, and the
# front end's static export beside it, both on loopback only.
#   setup/bridge.sh FOLDER...    (make run BRIDGE=FOLDER)
# WEB_PORT (default 3000) and BRIDGE_PORT (default 7777) choose the ports.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -gt 0 ] || { echo "usage: setup/bridge.sh FOLDER..." >&2; exit 2; }
web_port=${WEB_PORT:-3000}
bridge_port=${BRIDGE_PORT:-7777}
bridge=${BUILD:-build}/src/orvane-bridge
[ -x "$bridge" ] || { echo "build $bridge first (make build)" >&2; exit 1; }

python3 -m http.server "$web_port" --bind 127.0.0.1 --directory web/out >/dev/null 2>&1 &
web_pid=$!
trap 'kill $web_pid 2>/dev/null || true' EXIT

echo "ORVANE in the browser: open http://127.0.0.1:$web_port"
echo "  choose \"Connect to local bridge\", enter http://127.0.0.1:$bridge_port and the token from the file named below"
echo "  (the token file is readable only by you: cat it and paste its content)"
"$bridge" --port "$bridge_port" --allow-origin "http://127.0.0.1:$web_port" --allow-origin "http://localhost:$web_port" "$@"
