#!/usr/bin/env bash
# The real program under a window manager: a tap (press and release at once)
# on a free place of the window leaves it where it is, and a drag with the
# button held moves it. Run through with_xvfb.sh.
# Usage: tap_drag.sh PROGRAM GAME_DIR
set -u
program=$1
game=$2
. "$(dirname "$0")/../common/helpers.sh"
NEED_FLAG=--desktop-tests need_tools xdotool openbox
make_work tap
cp -a "$game" "$work/game"
mkdir -p "$work/home"
HOME=$work/home openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1  # the window manager takes over the screen

(cd "$work/game" && exec "$program") </dev/null >"$work/out" 2>&1 &
pids+=($!)
wid=$(window_of "${pids[-1]}") || { echo "FAIL: no window"; cat "$work/out"; exit 1; }
sleep 0.5
where() {
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  echo "$X,$Y"
}
start=$(where)
IFS=, read -r x0 y0 <<<"$start"
# Left of the board, above the status strip: a place that moves the window.
px=$((x0 + 10)) py=$((y0 + 350))

xdotool mousemove "$px" "$py" click 1
sleep 0.3
xdotool mousemove $((px + 300)) $((py + 200))
sleep 0.5
after_tap=$(where)
echo "tap at ($px, $py), then the pointer away: the window from $start to $after_tap"
[ "$after_tap" = "$start" ] || { echo "FAIL: the window followed the pointer after a tap"; exit 1; }

xdotool mousemove "$px" "$py" mousedown 1
sleep 0.2
for step in 1 2 3 4 5 6 7 8 9 10; do
  xdotool mousemove $((px + 20 * step)) $((py + 10 * step))
  sleep 0.05
done
xdotool mouseup 1
sleep 0.3
dragged=$(where)
xdotool mousemove $((px + 400)) $((py + 300))
sleep 0.5
echo "a drag by (200, 100): the window from $start to $dragged, then $(where) once the pointer left"
[ "$dragged" != "$start" ] || { echo "FAIL: a drag did not move the window"; exit 1; }
[ "$(where)" = "$dragged" ] || { echo "FAIL: the window followed the pointer after the drag"; exit 1; }
echo "PASS: a tap leaves the window, a drag moves it"
