#!/usr/bin/env bash
# Runs a window test binary with Qt's xcb platform, on an X server of its own,
# instead of offscreen.  Usage: on_xvfb.sh BINARY [ARGS...]
exec env TESSIK_TEST_PLATFORM=xcb bash "$(dirname "$0")/../../scripts/with_xvfb.sh" "$@"
