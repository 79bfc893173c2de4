#!/usr/bin/env bash
# Runs a command on a private Xvfb screen inside a private D-Bus session:
#   tests/window/in_x_session.sh <command> [args...]
# Xvfb picks a free display number itself, so tests may run in parallel.
set -euo pipefail
if [ -z "${VESTRIM_IN_DBUS_SESSION:-}" ]; then
  VESTRIM_IN_DBUS_SESSION=1 exec dbus-run-session -- "$0" "$@"
fi
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 4 -screen 0 1920x1080x24 -nolisten tcp 4>"$fifo" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -f "$fifo"' EXIT
read -r display <"$fifo"
export DISPLAY=":$display"
unset WAYLAND_DISPLAY
"$@"
