# Sourced by the tests that start the real program or a sound server of their own.

# need_tools TOOL...: skips the test (status 77), naming the first tool missing
# and the install-deps.sh flag that brings it ($NEED_FLAG, else --tests).
need_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool is not installed (bash scripts/install-deps.sh ${NEED_FLAG:---tests} installs it)"
      exit 77
    fi
  done
}

# make_work NAME: a scratch folder in $work, gone at exit (kept with KEEP=1),
# and the array pids of processes ended then.
make_work() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/tessik-$1-XXXXXX")
  pids=()
  trap _end_work EXIT
}
_end_work() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  [ -n "${KEEP:-}" ] || rm -rf "$work"
}

# start_sound_server: a private sound server with a null sink "tessik_null",
# its own runtime folder and socket in $work, nothing shared with a server the
# machine may already run. Exports what the clients need; 1 when it did not start.
start_sound_server() {
  mkdir -p "$work/run" "$work/home"
  chmod 700 "$work/run"
  export XDG_RUNTIME_DIR=$work/run HOME=$work/home
  export PULSE_SERVER=unix:$work/pulse.sock
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    -L "module-null-sink sink_name=tessik_null" \
    -L "module-native-protocol-unix socket=$work/pulse.sock auth-anonymous=1" \
    </dev/null >"$work/pulse.log" 2>&1 &
  pids+=($!)
  local _
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && return 0; sleep 0.1; done
  cat "$work/pulse.log"
  return 1
}

# window_of PID: the first visible window of that process, waited for up to 20 s;
# nothing when none showed.
window_of() {
  local _ wid
  for _ in $(seq 200); do
    wid=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n1)
    [ -n "$wid" ] && { echo "$wid"; return 0; }
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# window_named NAME: the first visible window of that exact title, waited for up to 5 s.
window_named() {
  local _ wid
  for _ in $(seq 50); do
    wid=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
    [ -n "$wid" ] && { echo "$wid"; return 0; }
    sleep 0.1
  done
  return 1
}

# start_player NAME GAME_DIR [PLAYER]: a work folder and a private sound server
# for the real player, whose module lives in the game directory, with no display.
# PLAYER "pulse" names the server only in client.conf, where the light player
# does not look: the game then plays through the server's own library.
start_player() {
  need_tools pulseaudio pactl parec
  make_work "$1"
  start_sound_server || { echo "FAIL: the sound server did not start"; exit 1; }
  export QT_QPA_PLATFORM=offscreen
  export LD_LIBRARY_PATH=$2${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
  use_player "${3:-native}"
}

# use_player native|pulse: which of the game's two players must play (the
# probe checks that it was the one loaded).
use_player() {
  if [ "$1" = pulse ]; then
    mkdir -p "$HOME/.config/pulse"
    echo "default-server = $PULSE_SERVER" >"$HOME/.config/pulse/client.conf"
    export PULSE_CLIENTCONFIG=$HOME/.config/pulse/client.conf
    unset PULSE_SERVER
    export TESSIK_PROBE_PLAYER=libtessik_sound.so
  else
    export TESSIK_PROBE_PLAYER=libtessik_sound_native.so
  fi
  echo "player: $TESSIK_PROBE_PLAYER"
}
