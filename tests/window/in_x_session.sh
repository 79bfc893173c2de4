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
Xvfb -displayfd 4 -screen 0 1920x1080x24 -nolisten tcp 4>"$fifo" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true' EXIT
read -r display <"$fifo"
export DISPLAY=":$display"
unset WAYLAND_DISPLAY
"$@"
