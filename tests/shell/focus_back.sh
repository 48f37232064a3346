#!/usr/bin/env bash
# The real program with no window manager: a dialog opened from the context
# menu gives the keyboard back to the main window when it closes, wherever the
# pointer rests. Run through with_xvfb.sh.
# Usage: focus_back.sh PROGRAM GAME_DIR
set -u
program=$1
game=$2
. "$(dirname "$0")/../common/helpers.sh"
NEED_FLAG=--desktop-tests need_tools xdotool
make_work focus
cp -a "$game" "$work/game"
mkdir -p "$work/home"
(cd "$work/game" && HOME=$work/home exec "$program") </dev/null >"$work/out" 2>&1 &
pids+=($!)
wid=$(window_of "${pids[-1]}") || { echo "FAIL: no window"; cat "$work/out"; exit 1; }
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$wid")"
# The top bar right of the start corner opens the menu; A is its "&About".
xdotool mousemove $((X + 200)) $((Y + 4)) click 1
sleep 0.5
xdotool key a
about=$(window_named "About Tessik") || { echo "FAIL: About did not open"; exit 1; }
xdotool key Return
sleep 0.5
xdotool search --onlyvisible --name "^About Tessik\$" >/dev/null && { echo "FAIL: About stayed open"; exit 1; }
# Away from every window of the game: only the keyboard's owner hears F1.
xdotool mousemove $((X + WIDTH + 50)) $((Y + HEIGHT + 50))
sleep 0.2
xdotool key F1
if help=$(window_named "How to Play Tessik"); then
  echo "PASS: after About, F1 in the main window shows the rules"
  exit 0
fi
echo "FAIL: after About closed, the main window did not take the keyboard (F1 showed nothing)"
exit 1
