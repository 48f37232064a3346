#!/usr/bin/env bash
# Runs a command on an X server of its own: with_xvfb.sh COMMAND [ARGS...]
# Xvfb picks a free display number and says it once it is ready; the server
# goes when the command ends. Exit 77 (a skip to CTest) without Xvfb.
set -u
if ! command -v Xvfb >/dev/null; then
  echo "SKIP: Xvfb is not installed (bash scripts/install-deps.sh --tests installs it)" >&2
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/tessik-xvfb-XXXXXX")
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# TESSIK_XVFB_SCREEN: another screen size, WIDTHxHEIGHTxDEPTH.
Xvfb -displayfd 3 -screen 0 "${TESSIK_XVFB_SCREEN:-1600x900x24}" -nolisten tcp 3>"$work/display" </dev/null >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")
unset XAUTHORITY WAYLAND_DISPLAY QT_QPA_PLATFORM
"$@"
