#!/usr/bin/env bash
# Runs a window test binary on an X server of its own (Xvfb), with Qt's xcb
# platform instead of offscreen.  Usage: on_xvfb.sh BINARY [ARGS...]
set -u
if ! command -v Xvfb >/dev/null; then
  echo "SKIP: Xvfb is not installed (bash scripts/install-deps.sh --tests installs it)"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/tessik-xvfb-XXXXXX")
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# Xvfb picks a free display number and writes it once it is ready.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" </dev/null >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")
unset XAUTHORITY WAYLAND_DISPLAY
TESSIK_TEST_PLATFORM=xcb "$@"
