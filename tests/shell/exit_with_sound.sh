#!/usr/bin/env bash
# The real program, with a display and a working sound server (a null sink),
# quits on Escape with status 0, run after run. Machines without audio never
# show faults of the sound player's lifetime, so this test brings its own.
# Usage: exit_with_sound.sh PROGRAM GAME_DIR [RUNS]
set -u
program=$1
game=$2
runs=${3:-5}

. "$(dirname "$0")/../common/helpers.sh"
need_tools pulseaudio pactl Xvfb xdotool
make_work sound

fail() {
  echo "FAIL: $*"
  for f in "$work"/out.*; do [ -s "$f" ] && { echo "--- $f"; cat "$f"; }; done
  exit 1
}

start_sound_server || fail "the sound server did not start"

# A display of our own; Xvfb picks a free number and tells it once it is ready.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" </dev/null >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(head -n1 "$work/display")
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

# A copy of the game directory, so that the runs leave the build as it was.
cp -a "$game" "$work/game"

# One run: start the game, wait for its window, press Escape, expect status 0.
# $1 names the run; $2 is "sound" when the game must reach the sound server;
# $3 is when to press Escape (see below); the rest are
# env(1) settings for the run.
# A start the display refused is a failure of the game's start, not of the
# machine: the game tries the display again before it gives up.
play() {
  play_once "$@"
  [ $? -eq 2 ] && fail "$1: the display refused the game"
  return 0
}

play_once() {
  local name=$1 sound=$2 quick=$3
  shift 3
  local out="$work/out.$name"
  (cd "$work/game" && exec ${run_as:-} env "$@" "$program") </dev/null >"$out" 2>&1 &
  local game_pid=$!
  local wid=""
  for _ in $(seq 300); do
    wid=$(xdotool search --onlyvisible --pid "$game_pid" 2>/dev/null | head -n1)
    [ -n "$wid" ] && break
    if ! kill -0 "$game_pid" 2>/dev/null; then
      wait "$game_pid"
      local rc=$?
      if grep -q "no display could be opened\|no Qt platform plugin could be initialized" "$out"; then
        echo "$name: the display refused the game (status $rc)"
        cat "$out"
        return 2
      fi
      fail "$name: the game ended with status $rc before its window showed"
    fi
    sleep 0.1
  done
  [ -n "$wid" ] || { kill "$game_pid"; fail "$name: no window"; }
  if [ "$sound" = sound ]; then
    # The point of the test: the game talks to a working sound server.
    local connected=0
    # The player loads once the window shows, later on a loaded machine.
    for _ in $(seq 200); do
      pactl list short clients 2>/dev/null | grep -q tessik && { connected=1; break; }
      sleep 0.1
    done
    [ $connected -eq 1 ] || { kill "$game_pid"; fail "$name: the game never connected to the sound server"; }
  fi
  # Quit while the start-up sound still loads, or once it plays; "idle"
  # gives the player time to load and fail, "chatty" waits for its words.
  case "$quick" in
    quick) ;;
    idle) sleep 1.5 ;;
    chatty) for _ in $(seq 100); do [ -s "$out" ] && break; sleep 0.1; done ;;
    *) sleep 0.3 ;;
  esac
  # Without a window manager the focus is ours to give; on a loaded machine a
  # key can get lost, so a player would press Escape again.
  for _ in 1 2 3; do
    timeout 10 xdotool windowfocus --sync "$wid" >/dev/null 2>&1
    xdotool key Escape
    for _ in $(seq 50); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$game_pid" 2>/dev/null || break
  done
  if kill -0 "$game_pid" 2>/dev/null; then
    kill "$game_pid"
    wait "$game_pid" 2>/dev/null
    fail "$name: Escape did not end the game"
  fi
  wait "$game_pid"
  local rc=$?
  [ $rc -eq 0 ] || fail "$name: exit status $rc"
  echo "$name: exit status 0"
}

for i in $(seq "$runs"); do
  play "run-$i" sound "$([ $((i % 2)) -eq 1 ] && echo quick || echo later)"
  # Nothing is wrong, so the console stays quiet.
  [ -s "$work/out.run-$i" ] && fail "run-$i: the game printed on a good start"
done

# Without any audio device: silent, and still quiet on the console...
play no-audio - idle -u XDG_RUNTIME_DIR PULSE_SERVER=unix:$work/none.sock
[ -s "$work/out.no-audio" ] && fail "no-audio: the toolkit's warnings reached the console"
# ...unless the debug switch asks for the toolkit's messages.
play no-audio-debug - chatty -u XDG_RUNTIME_DIR PULSE_SERVER=unix:$work/none.sock TESSIK_DEBUG=1
[ -s "$work/out.no-audio-debug" ] || fail "no-audio-debug: TESSIK_DEBUG=1 showed no toolkit message"

# A server that refuses the game (another user's): one line says so, then
# silence, however often the player's back end tries again.
refused="skipped"
if [ "$(id -u)" -ne 0 ]; then
  echo "refused: skipped, it needs root to run the game as another user"
elif ! command -v setpriv >/dev/null || ! id nobody >/dev/null 2>&1; then
  echo "refused: skipped, no setpriv or no user nobody"
else
  chmod 755 "$work"
  # A second door to the same server, for its own user and cookie holders only.
  pactl load-module module-native-protocol-unix socket="$work/strict.sock" >/dev/null ||
    fail "refused: the server did not open its second socket"
  mkdir -p "$work/run-nobody" "$work/home-nobody"
  chown nobody "$work/run-nobody" "$work/home-nobody"
  chmod 700 "$work/run-nobody"
  run_as="setpriv --reuid=nobody --regid=$(id -g nobody) --clear-groups"
  play refused - chatty XDG_RUNTIME_DIR=$work/run-nobody HOME=$work/home-nobody PULSE_SERVER=unix:$work/strict.sock
  run_as=""
  want="tessik: the sound server refused the game (Access denied); playing without sound"
  [ "$(cat "$work/out.refused")" = "$want" ] || fail "refused: the console did not show that one line: $want"
  refused="one"
fi

echo "PASS: $runs runs with sound, two without and $refused refused, each ended with status 0"
