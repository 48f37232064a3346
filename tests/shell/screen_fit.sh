#!/usr/bin/env bash
# The real program on a screen too small for some scales: a --scale whose
# window does not fit is lowered to the largest that does, with one line on
# standard error, and the window opens whole on the screen; at scale 2 the
# high-score window never covers it.
# Run through with_xvfb.sh.
# Usage: screen_fit.sh PROGRAM GAME_DIR
set -u
program=$1
game=$2
. "$(dirname "$0")/../common/helpers.sh"
need_tools xdotool
make_work fit
cp -a "$game" "$work/game"
read -r screen_w screen_h < <(xdotool getdisplaygeometry)

# start SCALE OUT: the game at that scale; sets game_pid and wid.
start() {
  (cd "$work/game" && exec "$program" --scale "$1") </dev/null >"$2" 2>&1 &
  game_pid=$!
  pids+=($game_pid)
  wid=$(window_of "$game_pid") || { echo "FAIL: --scale $1: no window"; cat "$2"; exit 1; }
  sleep 0.5  # placed once shown
}
# on_screen X Y W H: the rectangle lies whole on the screen.
on_screen() { [ "$1" -ge 0 ] && [ "$2" -ge 0 ] && [ $(($1 + $3)) -le "$screen_w" ] && [ $(($2 + $4)) -le "$screen_h" ]; }

failed=0
for asked in 1 2 3 5; do
  # The largest scale up to the one asked for whose window fits the screen.
  want=$asked
  while [ "$want" -gt 1 ] && { [ $((640 * want)) -gt "$screen_w" ] || [ $((400 * want)) -gt "$screen_h" ]; }; do
    want=$((want - 1))
  done
  said=
  [ "$want" -lt "$asked" ] && said="tessik: at --scale $asked the window is larger than the screen's usable\
 ${screen_w} x ${screen_h} pixels; using --scale $want"
  out=$work/out.$asked
  start "$asked" "$out"
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  kill "$game_pid"
  wait "$game_pid" 2>/dev/null
  echo "--scale $asked: ${WIDTH}x${HEIGHT} at ($X, $Y) on ${screen_w}x${screen_h}; said: $(cat "$out")"
  bad=
  [ "$WIDTH" -eq $((640 * want)) ] && [ "$HEIGHT" -eq $((400 * want)) ] || bad="not shown at scale $want"
  on_screen "$X" "$Y" "$WIDTH" "$HEIGHT" || bad="$bad; not whole on the screen"
  [ "$(cat "$out")" = "$said" ] || bad="$bad; standard error was not: ${said:-empty}"
  [ -z "$bad" ] || { echo "  FAIL: ${bad#; }"; failed=1; }
done

# At scale 2 the high-score window has room on neither side of the main
# window (on the screens the test runs on): it must still cover nothing of
# it, and both stay on the screen.
start 2 "$work/out.scores"
main=$wid
eval "$(xdotool getwindowgeometry --shell "$main")"
# The menu from a right click on the strip, by keyboard: its fourth item is "High Scores...".
xdotool mousemove $((X + 700)) $((Y + 780)) click 3
sleep 0.5
xdotool key Down Down Down Down Return
scores=$(window_named "High Score") || { echo "FAIL: the high-score window did not show"; exit 1; }
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$main")"
mx=$X my=$Y mw=$WIDTH mh=$HEIGHT
eval "$(xdotool getwindowgeometry --shell "$scores")"
echo "--scale 2 with the high scores: main ${mw}x${mh} at ($mx, $my), scores ${WIDTH}x${HEIGHT} at ($X, $Y)"
if [ $((X + WIDTH)) -gt "$mx" ] && [ "$X" -lt $((mx + mw)) ] && [ $((Y + HEIGHT)) -gt "$my" ] && [ "$Y" -lt $((my + mh)) ]; then
  echo "  FAIL: the high-score window covers the main window"
  failed=1
fi
on_screen "$mx" "$my" "$mw" "$mh" && on_screen "$X" "$Y" "$WIDTH" "$HEIGHT" ||
  { echo "  FAIL: a window is not whole on the screen"; failed=1; }

[ $failed -eq 0 ] || exit 1
echo "PASS: every window whole on the screen, at the largest scale that fits, and none over another"
