#!/usr/bin/env bash
# Writes shell/startup.order: the game's own functions that a start runs, in
# the order they first run, which the program's link lays out first and
# together. Run it after a change to what a start does; a stale list costs
# memory only, never a fault:  bash bench/startup_order.sh [BUILD_DIR]
# The game runs under callgrind for 25 s at its start screen (its idle work,
# the sound player's load included), from a copy of its game directory on a
# private X server: with a private sound server, with none, and without its
# sound player.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build-bench}" && pwd)
command -v valgrind >/dev/null || { echo "startup_order.sh: needs valgrind (apt-get install valgrind)" >&2; exit 1; }
command -v pulseaudio >/dev/null || { echo "startup_order.sh: needs pulseaudio" >&2; exit 1; }
[ -x "$build/game/tessik" ] || { echo "startup_order.sh: no game in $build/game" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/game" && cp -r "$build/game/." "$work/game/"
mkdir -m 700 "$work/run" "$work/quiet"
bash scripts/with_xvfb.sh bash -c '
  set -euo pipefail
  work=$1
  profile() {  # OUT: the game at its start screen, under callgrind
    (cd "$work/game" && exec valgrind --tool=callgrind --dump-instr=yes --compress-pos=no --callgrind-out-file="$1" ./tessik >/dev/null 2>&1) &
    local game=$!
    sleep 25
    callgrind_control -d "$game" >/dev/null 2>&1
    sleep 2
    kill "$game"
    wait "$game" 2>/dev/null || true
  }
  XDG_RUNTIME_DIR=$work/run pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    -L module-null-sink -L "module-native-protocol-unix socket=$work/pulse.sock auth-anonymous=1" \
    </dev/null >/dev/null 2>&1 &
  sound=$!
  sleep 1
  XDG_RUNTIME_DIR=$work/run PULSE_SERVER=unix:$work/pulse.sock profile "$work/1"
  kill "$sound"
  XDG_RUNTIME_DIR=$work/quiet PULSE_SERVER=unix:$work/none.sock profile "$work/2"
  rm "$work/game/libtessik_sound.so"
  XDG_RUNTIME_DIR=$work/quiet PULSE_SERVER=unix:$work/none.sock profile "$work/3"
' startup_order "$work"
python3 bench/startup_order.py "$build/game/tessik" "$work"/1.* "$work"/2.* "$work"/3.* >shell/startup.order
echo "startup_order.sh: $(wc -l <shell/startup.order) functions in shell/startup.order"
