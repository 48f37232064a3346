#!/usr/bin/env bash
# No sound server, no runtime folder and a home where none can be made: the
# game takes the player on the server's library, which finds nothing and says
# so on its own; the console must stay quiet all the same.
# Usage: quiet_without_server.sh PROGRAM GAME_DIR
set -u
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../common/helpers.sh"
make_work quiet
cp -a "$2" "$work/game"
printf 'not a folder\n' >"$work/home"

(cd "$work/game" && exec env -u XDG_RUNTIME_DIR -u PULSE_SERVER -u PULSE_RUNTIME_PATH -u PULSE_COOKIE \
  -u PULSE_CLIENTCONFIG -u TESSIK_DEBUG -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" \
  QT_QPA_PLATFORM=offscreen "$program") </dev/null >"$work/out" 2>&1 &
game=$!
pids+=("$game")
loaded=""
for _ in $(seq 300); do
  grep -q '/libtessik_sound\.so$' "/proc/$game/maps" 2>/dev/null && { loaded=1; break; }
  kill -0 "$game" 2>/dev/null || { cat "$work/out"; echo "FAIL: the game ended before its sound player loaded"; exit 1; }
  sleep 0.1
done
[ -n "$loaded" ] || { echo "FAIL: the player on the server's library was not loaded in 30 s"; exit 1; }
sleep 2  # its first tries, at the start-up cue
kill -0 "$game" 2>/dev/null || { cat "$work/out"; echo "FAIL: the game ended"; exit 1; }
if [ -s "$work/out" ]; then
  cat "$work/out"
  echo "FAIL: the console was not quiet"
  exit 1
fi
echo "no server, no runtime folder, no home: the game runs and says nothing"
