#!/usr/bin/env bash
# The real program on a 1600 x 1000 screen: a --scale whose window does not fit
# is lowered to the largest that does, with one line on standard error, and the
# window opens whole on the screen; the high-score window never covers it.
# Run through with_xvfb.sh.
# Usage: screen_fit.sh PROGRAM GAME_DIR
set -u
program=$1
game=$2
command -v xdotool >/dev/null || { echo "SKIP: xdotool is not installed"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tessik-fit-XXXXXX")
game_pid=
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null && wait "$game_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cp -a "$game" "$work/game"
read -r screen_w screen_h < <(xdotool getdisplaygeometry)

failed=0
# scale asked for, the one expected, what standard error must say
while IFS='|' read -r asked want said; do
  out=$work/out.$asked
  (cd "$work/game" && exec "$program" --scale "$asked") </dev/null >"$out" 2>&1 &
  game_pid=$!
  wid=
  for _ in $(seq 200); do
    wid=$(xdotool search --onlyvisible --pid "$game_pid" 2>/dev/null | head -n1)
    [ -n "$wid" ] && break
    sleep 0.1
  done
  if [ -z "$wid" ]; then
    echo "FAIL: --scale $asked: no window"; cat "$out"; exit 1
  fi
  sleep 0.5  # placed once shown
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  kill "$game_pid"; wait "$game_pid" 2>/dev/null; game_pid=
  echo "--scale $asked: ${WIDTH}x${HEIGHT} at ($X, $Y) on ${screen_w}x${screen_h}; said: $(cat "$out")"
  bad=
  [ "$WIDTH" -eq $((640 * want)) ] && [ "$HEIGHT" -eq $((400 * want)) ] || bad="not shown at scale $want"
  [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le "$screen_w" ] && [ $((Y + HEIGHT)) -le "$screen_h" ] ||
    bad="$bad; not whole on the screen"
  [ "$(cat "$out")" = "$said" ] || bad="$bad; standard error was not: ${said:-empty}"
  [ -z "$bad" ] || { echo "  FAIL: ${bad#; }"; failed=1; }
done <<CASES
1|1|
2|2|
3|2|tessik: at --scale 3 the window is larger than the screen's usable ${screen_w} x ${screen_h} pixels; using --scale 2
5|2|tessik: at --scale 5 the window is larger than the screen's usable ${screen_w} x ${screen_h} pixels; using --scale 2
CASES
# At scale 2 the high-score window has room on neither side of the main
# window: it must still cover nothing of it, and both stay on the screen.
(cd "$work/game" && exec "$program" --scale 2) </dev/null >"$work/out.scores" 2>&1 &
game_pid=$!
main=
for _ in $(seq 200); do
  main=$(xdotool search --onlyvisible --pid "$game_pid" 2>/dev/null | head -n1)
  [ -n "$main" ] && break
  sleep 0.1
done
[ -n "$main" ] || { echo "FAIL: no main window"; exit 1; }
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$main")"
# The menu from a right click on the strip, by keyboard: its fourth item is "High Scores...".
xdotool mousemove $((X + 700)) $((Y + 780)) click 3
sleep 0.5
xdotool key Down Down Down Down Return
scores=
for _ in $(seq 50); do
  scores=$(xdotool search --onlyvisible --name "^High Score$" 2>/dev/null | head -n1)
  [ -n "$scores" ] && break
  sleep 0.1
done
[ -n "$scores" ] || { echo "FAIL: the high-score window did not show"; exit 1; }
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$main")"
mx=$X my=$Y mw=$WIDTH mh=$HEIGHT
eval "$(xdotool getwindowgeometry --shell "$scores")"
echo "--scale 2 with the high scores: main ${mw}x${mh} at ($mx, $my), scores ${WIDTH}x${HEIGHT} at ($X, $Y)"
if [ $((X + WIDTH)) -gt "$mx" ] && [ "$X" -lt $((mx + mw)) ] && [ $((Y + HEIGHT)) -gt "$my" ] && [ "$Y" -lt $((my + mh)) ]; then
  echo "  FAIL: the high-score window covers the main window"
  failed=1
fi
for r in "$mx $my $mw $mh" "$X $Y $WIDTH $HEIGHT"; do
  read -r x y w h <<<"$r"
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$screen_w" ] && [ $((y + h)) -le "$screen_h" ] ||
    { echo "  FAIL: a window is not whole on the screen"; failed=1; }
done

[ $failed -eq 0 ] || exit 1
echo "PASS: every window whole on the screen, at the largest scale that fits, and none over another"
