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

# A private X server (and, inside it, a private session bus) for the suites that need a display:
# the back end's WebKit tests and the desktop application. Always a private display, even inside
# a desktop session.
. setup/display.sh
unset DISPLAY
if start_display; then display_ok=1; else display_ok=0; failed+=("display"); fi

require=()
[ "$display_ok" = 1 ] && require=(ORVANE_REQUIRE_DISPLAY=1)
# The credential tests start a bus and a keyring daemon of their own (never the user's); deps.sh
# installs the daemon, so here its absence fails them instead of skipping them.
require+=(ORVANE_REQUIRE_KEYRING=1)
# deps.sh installs the speech tools and PocketSphinx too: their absence fails the speech tests.
require+=(ORVANE_REQUIRE_SPEECH=1)
suite "back end" env "${require[@]}" dbus-run-session -- ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
suite "front end" bash -c 'cd web && npx vitest run'
suite "pages" bash -c 'cd web && npx playwright test'
if [ "$display_ok" = 1 ]; then
  # The application's keyring is a private one, unlocked, in a folder of its own.
  suite "desktop" dbus-run-session -- bash -c 'export XDG_DATA_HOME="$(mktemp -d)"
    printf "\n" | gnome-keyring-daemon --unlock --components=secrets > /dev/null 2>&1 || true
    cd web && ORVANE_EXE="$0" npx vitest run --config vitest.desktop.config.ts; rc=$?
    rm -rf "$XDG_DATA_HOME"; exit $rc' "$PWD/$build/src/orvane"
  stop_display
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "failed suites: ${failed[*]}"
  exit 1
fi
echo "all suites passed"
