#!/usr/bin/env bash
# The real program on Qt's Wayland plugin under a real compositor: a headless
# weston of its own (pixman renderer, a private runtime folder and socket).
# The same start is first shown on an X server of its own (Xvfb) for the X
# picture; every run deals the same stones, on one frozen time of day.
# Then, under weston: the start screen is on the compositor's screen pixel for
# pixel as on X, a game started by the test input shows the same counters and
# its clock runs, the game reaches its own sound server, the high scores window
# is mapped and on the screen whole, and Escape ends the program with status 0
# and nothing on the console; on an output of scale 2 it draws the X picture
# doubled, sharp. Last, with both displays there, it takes X.
# Usage: on_weston.sh PROGRAM GAME_DIR
set -u
program=$(realpath "$1")
game=$2
here=$(cd "$(dirname "$0")" && pwd)

. "$here/../common/helpers.sh"
need_tools weston weston-screenshooter Xvfb xdotool import convert identify python3 pulseaudio pactl
make_work weston

fail() {
  echo "FAIL: $*"
  for f in "$work"/out.* "$work"/weston-*.log; do [ -s "$f" ] && { echo "--- $(basename "$f")"; tail -n 30 "$f"; }; done
  exit 1
}

mkdir -p "$work/shots"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY DISPLAY QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS
cp -a "$game" "$work/game"

# A sound server of its own with a null sink (and the runtime folder and home the rest uses).
start_sound_server || fail "the sound server did not start"

# Every run reads one frozen time of day, so all deal the same stones however
# slowly they start; the monotonic clock the timers use stays true. The library is loaded into
# the program itself (the faketime command would put a parent process between),
# after the sanitizer runtime of a sanitizer build, which must come first.
faketime_lib=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -n1)
if [ -z "$faketime_lib" ]; then
  echo "SKIP: libfaketime is not installed (bash scripts/install-deps.sh --tests installs it)"
  exit 77
fi
asan=$(ldd "$program" | awk '/libasan/ {print $3}')
# The toolkit's Wayland libraries are built without frame pointers: a leak
# suppression finds their names only on the slow, whole stack.
[ -n "$asan" ] && export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0
fixed=(env LD_PRELOAD="${asan:+$asan }$faketime_lib" FAKETIME="2026-01-01 12:00:00"
       FAKETIME_DONT_FAKE_MONOTONIC=1)

# Window pixels: the time counter is masked, it may have ticked in one run
# and not in the other.
masked() { convert "$1" -fill black -draw "rectangle 253,385 300,398" "$2"; }

# --- The X picture -------------------------------------------------------
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" </dev/null >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
xdisplay=:$(head -n1 "$work/display")

(cd "$work/game" && exec env DISPLAY="$xdisplay" "${fixed[@]}" "$program") </dev/null >"$work/out.x" 2>&1 &
xpid=$!
pids+=($xpid)
wid=""
for _ in $(seq 300); do
  wid=$(DISPLAY=$xdisplay xdotool search --onlyvisible --pid "$xpid" 2>/dev/null | head -n1)
  [ -n "$wid" ] && break
  kill -0 "$xpid" 2>/dev/null || fail "X: the game ended before its window showed"
  sleep 0.1
done
[ -n "$wid" ] || fail "X: no window"
sleep 0.5
# The strip blinks: the picture is taken in each of its two phases.
for phase in 0 1; do
  DISPLAY=$xdisplay import -window root "$work/shots/x-root.png"
  eval "$(DISPLAY=$xdisplay xdotool getwindowgeometry --shell "$wid")"
  convert "$work/shots/x-root.png" -crop "640x400+$X+$Y" +repage "$work/shots/x-start-$phase.png"
  sleep 1
done
cmp -s "$work/shots/x-start-0.png" "$work/shots/x-start-1.png" && fail "X: the strip does not blink"
DISPLAY=$xdisplay xdotool mousemove --window "$wid" 5 4 click 1
# The game's picture once it has replaced the start screen (a loaded machine takes a while).
for _ in $(seq 30); do
  sleep 0.3
  DISPLAY=$xdisplay import -window root "$work/shots/x-root.png"
  convert "$work/shots/x-root.png" -crop "640x400+$X+$Y" +repage "$work/shots/x-play.png"
  cmp -s <(convert "$work/shots/x-play.png" rgb:-) <(convert "$work/shots/x-start-0.png" rgb:-) && continue
  cmp -s <(convert "$work/shots/x-play.png" rgb:-) <(convert "$work/shots/x-start-1.png" rgb:-) && continue
  break
done
masked "$work/shots/x-play.png" "$work/shots/x-play-masked.png"
timeout 10 env DISPLAY="$xdisplay" xdotool windowfocus --sync "$wid" >/dev/null 2>&1
# Escape during the game asks first; Y says yes.
# (The question may take a while to show in a slow build; Y before it does nothing.)
DISPLAY=$xdisplay xdotool key Escape
for _ in $(seq 40); do
  sleep 0.5
  kill -0 "$xpid" 2>/dev/null || break
  DISPLAY=$xdisplay xdotool key y 2>/dev/null
done
kill -0 "$xpid" 2>/dev/null && fail "X: Escape and Yes did not end the game"
wait "$xpid" || fail "X: exit status $?"

# --- The compositor --------------------------------------------------------
# A compositor of its own on socket $1, output scale $2.
start_weston() {
  # --debug lets the screenshot client in.
  weston --backend=headless-backend.so --use-pixman --width=1024 --height=768 --scale="$2" \
    --idle-time=0 --socket="$1" --debug </dev/null >"$work/weston-$1.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/$1" ] && return 0; sleep 0.1; done
  fail "weston did not start"
}
socket=tessik-$$
start_weston "$socket" 1
export WAYLAND_DISPLAY=$socket

screenshot() {  # the compositor's whole screen to $1
  rm -f "$work/shots"/wayland-screenshot*.png
  (cd "$work/shots" && weston-screenshooter) >/dev/null 2>&1 || return 1
  mv "$work/shots"/wayland-screenshot*.png "$1"
}

# Waits for the test input's answer file $1.
answer() {
  for _ in $(seq 100); do [ -s "$1" ] && return 0; sleep 0.1; done
  return 1
}

# No X display is set, so the game takes the compositor by its own choice.
input=$work/input
: >"$input"
(cd "$work/game" && exec env TESSIK_TEST_INPUT="$input" "${fixed[@]}" "$program") </dev/null >"$work/out.wayland" 2>&1 &
wpid=$!
pids+=($wpid)
shown=0
for i in $(seq 100); do
  echo "windows $work/list.$i" >>"$input"
  answer "$work/list.$i" || fail "Wayland: the test input got no answer"
  grep -q "^platform wayland$" "$work/list.$i" || fail "Wayland: started on $(head -n1 "$work/list.$i")"
  grep -qP '^main\texposed\t[-0-9]+,[-0-9]+,640,400\t' "$work/list.$i" && { shown=1; break; }
  kill -0 "$wpid" 2>/dev/null || fail "Wayland: the game ended before its window showed"
  sleep 0.1
done
[ $shown -eq 1 ] || fail "Wayland: the main window was never mapped"

# The start screen: on the compositor's screen as on X, in one phase or the other.
at=""
for i in $(seq 8); do
  screenshot "$work/shots/wl-$i.png" || fail "no screenshot from weston"
  for phase in 0 1; do
    at=$(python3 "$here/find_picture.py" "$work/shots/wl-$i.png" "$work/shots/x-start-$phase.png") && break 2
  done
  sleep 0.4
done
[ -n "$at" ] || fail "Wayland: the start screen is not on the screen as on X (see $work/shots, KEEP=1 keeps it)"
read -r wx wy <<<"$at"
echo "start screen at $wx,$wy on the compositor's screen, as on X"

# A game started by the test input: the same counters as on X.
echo "press 5 4" >>"$input"
same=0
for _ in $(seq 30); do
  sleep 0.3
  screenshot "$work/shots/wl-play.png" || fail "no screenshot from weston"
  convert "$work/shots/wl-play.png" -crop "640x400+$wx+$wy" +repage "$work/shots/wl-play-window.png"
  masked "$work/shots/wl-play-window.png" "$work/shots/wl-play-masked.png"
  cmp -s <(convert "$work/shots/x-play-masked.png" rgb:-) <(convert "$work/shots/wl-play-masked.png" rgb:-) &&
    { same=1; break; }
done
[ $same -eq 1 ] || fail "Wayland: the started game does not show as on X"
cmp -s <(convert "$work/shots/x-play-masked.png" rgb:-) <(convert "$work/shots/x-start-0.png" rgb:-) &&
  fail "X: the press did not start a game"
echo "the started game shows its counters as on X"

# The clock runs: within two ticks the time shown is another.
ticked=0
for i in $(seq 4); do
  sleep 0.6
  screenshot "$work/shots/wl-tick.png" || fail "no screenshot from weston"
  convert "$work/shots/wl-tick.png" -crop "48x14+$((wx + 253))+$((wy + 385))" +repage rgb:"$work/shots/time-$i.rgb"
  convert "$work/shots/wl-play-window.png" -crop "48x14+253+385" +repage rgb:"$work/shots/time-0.rgb"
  cmp -s "$work/shots/time-0.rgb" "$work/shots/time-$i.rgb" || { ticked=1; break; }
done
[ $ticked -eq 1 ] || fail "Wayland: the clock does not run"
echo "the clock runs"

# The start-up sound reached the sound server, as on X.
connected=0
for _ in $(seq 100); do
  pactl list short clients 2>/dev/null | grep -q tessik && { connected=1; break; }
  sleep 0.1
done
[ $connected -eq 1 ] || fail "Wayland: the game never connected to the sound server"
echo "the game plays its sounds on the sound server"

# The high scores, from the menu: mapped, and on the screen whole.
echo "rpress 300 4" >>"$input"
echo "choose High Scores..." >>"$input"
mapped=0
for i in $(seq 100); do
  echo "windows $work/list.scores.$i" >>"$input"
  answer "$work/list.scores.$i" || fail "Wayland: the test input got no answer"
  grep -qP '^High Score\texposed\t[-0-9]+,[-0-9]+,250,250\t' "$work/list.scores.$i" && { mapped=1; break; }
  sleep 0.1
done
[ $mapped -eq 1 ] || fail "Wayland: the high scores window is not mapped: $(cat "$work/list.scores.$i")"
echo "grab $work/shots/scores.png High Score" >>"$input"
answer "$work/shots/scores.png" || fail "Wayland: no picture of the high scores window"
sleep 0.3
found=""
for i in $(seq 5); do
  screenshot "$work/shots/wl-scores-$i.png" || fail "no screenshot from weston"
  found=$(python3 "$here/find_picture.py" "$work/shots/wl-scores-$i.png" "$work/shots/scores.png") && break
  sleep 0.3
done
[ -n "$found" ] || fail "Wayland: the high scores window is not on the screen"
echo "high scores window whole on the screen at ${found/ /,}"

# Escape during the game asks first; Yes quits, with status 0 and a quiet console.
# (Yes is sent until the question has come and gone: a loaded machine shows it late.)
echo "key Escape" >>"$input"
for _ in $(seq 40); do
  sleep 0.5
  kill -0 "$wpid" 2>/dev/null || break
  echo "button Yes" >>"$input"
done
kill -0 "$wpid" 2>/dev/null && fail "Wayland: Escape did not end the game"
wait "$wpid"
rc=$?
[ $rc -eq 0 ] || fail "Wayland: exit status $rc"
[ -s "$work/out.wayland" ] && fail "Wayland: the game printed on a good run"
[ -s "$work/out.x" ] && fail "X: the game printed on a good run"
# With both an X server and the compositor, the game takes X, where it keeps its places.
: >"$input.both"
(cd "$work/game" && exec env DISPLAY="$xdisplay" TESSIK_TEST_INPUT="$input.both" "$program") </dev/null >"$work/out.both" 2>&1 &
bpid=$!
pids+=($bpid)
echo "windows $work/list.both" >>"$input.both"
answer "$work/list.both" || fail "both: the test input got no answer"
grep -q "^platform xcb$" "$work/list.both" || fail "both: started on $(head -n1 "$work/list.both"), not on X"
echo "key Escape" >>"$input.both"
for _ in $(seq 100); do kill -0 "$bpid" 2>/dev/null || break; sleep 0.1; done
wait "$bpid" || fail "both: exit status $?"
[ -s "$work/out.both" ] && fail "both: the game printed on a good run"
echo "with an X server beside the compositor the game takes X"

# On an output of scale 2 every pixel of the game is a 2 x 2 block of the
# screen, sharp: the X picture doubled, pixel for pixel.
start_weston "$socket-2" 2
convert "$work/shots/x-start-0.png" -scale 200% "$work/shots/x-start-0-2x.png"
convert "$work/shots/x-start-1.png" -scale 200% "$work/shots/x-start-1-2x.png"
: >"$input.2x"
(cd "$work/game" && exec env WAYLAND_DISPLAY="$socket-2" TESSIK_TEST_INPUT="$input.2x" "${fixed[@]}" "$program") \
  </dev/null >"$work/out.2x" 2>&1 &
spid=$!
pids+=($spid)
at=""
for i in $(seq 20); do
  WAYLAND_DISPLAY=$socket-2 screenshot "$work/shots/wl2-$i.png" || fail "no screenshot from weston"
  for phase in 0 1; do
    at=$(python3 "$here/find_picture.py" "$work/shots/wl2-$i.png" "$work/shots/x-start-$phase-2x.png") && break 2
  done
  sleep 0.4
done
[ -n "$at" ] || fail "scale 2: the start screen is not the X picture doubled"
# ...drawn by the game at the output's scale, not enlarged by the compositor.
echo "windows $work/list.2x" >>"$input.2x"
answer "$work/list.2x" || fail "scale 2: the test input got no answer"
grep -qP '^main\texposed\t[-0-9]+,[-0-9]+,640,400\t.*\t2$' "$work/list.2x" ||
  fail "scale 2: the main window is not drawn at scale 2: $(cat "$work/list.2x")"
echo "key Escape" >>"$input.2x"
for _ in $(seq 100); do kill -0 "$spid" 2>/dev/null || break; sleep 0.1; done
wait "$spid" || fail "scale 2: exit status $?"
[ -s "$work/out.2x" ] && fail "scale 2: the game printed on a good run"
echo "on an output of scale 2 the start screen is the X picture doubled, sharp"

echo "PASS: the game on weston shows as on X, plays, shows its high scores and quits cleanly"
