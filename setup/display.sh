# Sourced by the test and benchmark scripts: gives them a private X display when none is set.
# Sets DISPLAY, and xvfb_pid when it started a server (stop it with stop_display).
start_display() {
  [ -z "${DISPLAY:-}" ] || return 0
  exec 7< <(Xvfb -displayfd 1 -screen 0 1600x1000x24 -nolisten tcp 2>/dev/null)
  xvfb_pid=$!
  local display
  read -r -t 20 display <&7 || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$display"
}

stop_display() {
  if [ -n "${xvfb_pid:-}" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
