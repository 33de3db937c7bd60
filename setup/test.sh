#!/usr/bin/env bash
# Runs every test suite: the back end (ctest), the front end's units (Vitest), pages in Debian's
# Chromium (Playwright) and the real application under Xvfb (WebDriver). Every suite runs even
# when an earlier one fails; the exit status is non-zero when any failed.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
failed=()

suite() {
  local name=$1
  shift
  echo "== $name"
  if ! "$@"; then failed+=("$name"); fi
}

# A private X server (and, inside it, a private session bus) for the desktop tests.
start_display() {
  exec 7< <(Xvfb -displayfd 1 -screen 0 1600x1000x24 -nolisten tcp 2>/dev/null)
  xvfb_pid=$!
  read -r -t 20 display <&7 || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$display"
}

suite "back end" ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
suite "front end" bash -c 'cd web && npx vitest run'
suite "pages" bash -c 'cd web && npx playwright test'
if start_display; then
  suite "desktop" dbus-run-session -- bash -c 'cd web && ORVANE_EXE="$0" npx vitest run --config vitest.desktop.config.ts' \
    "$PWD/$build/src/orvane"
  kill "$xvfb_pid" 2>/dev/null
else
  failed+=("desktop")
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "failed suites: ${failed[*]}"
  exit 1
fi
echo "all suites passed"
