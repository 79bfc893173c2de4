#!/usr/bin/env bash
# Runs a command on a private Xvfb screen inside a private D-Bus session:
#   tests/window/in_x_session.sh <command> [args...]
# Xvfb picks a free display number itself, so tests may run in parallel.
# Each session also gets a runtime folder of its own: without one the
# services the bus starts (the accessibility bus among them) fall back to
# sockets under ~/.cache that every session running at the same time shares,
# and a program then talks to another session's bus while it goes away.
set -euo pipefail
if [ -z "${VESTRIM_IN_DBUS_SESSION:-}" ]; then
  runtime=$(mktemp -d)
  XDG_RUNTIME_DIR="$runtime" VESTRIM_IN_DBUS_SESSION="$runtime" dbus-run-session -- "$0" "$@" && status=0 || status=$?
  rm -rf "$runtime"
  exit "$status"
fi
fifo="$XDG_RUNTIME_DIR/display"
mkfifo "$fifo"
# -noreset: by default the X server resets once its last client has gone,
# and a client that is still connecting then (the next program a test
# starts while the last one ends) is dropped: "cannot open a display".
# The server's own output is kept for the tests to show when a program
# could not use the display.
export VESTRIM_X_LOG="$XDG_RUNTIME_DIR/xvfb.log"
Xvfb -displayfd 4 -screen 0 1920x1080x24 -nolisten tcp -noreset 4>"$fifo" 2>"$VESTRIM_X_LOG" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true' EXIT
read -r display <"$fifo"
export DISPLAY=":$display"
unset WAYLAND_DISPLAY
"$@"
