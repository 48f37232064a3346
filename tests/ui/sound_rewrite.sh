#!/usr/bin/env bash
# A cue played twice and then, its file rewritten in place with another pitch,
# once more, through the real player on a sound server of our own (a null
# sink): the sink hears the first tone twice and then the new one.
# Usage: sound_rewrite.sh PROBE GAME_DIR [native|pulse]
set -u
probe=$1
game=$2

. "$(dirname "$0")/../common/helpers.sh"
need_tools pulseaudio pactl parec
make_work rewrite
start_sound_server || { echo "FAIL: the sound server did not start"; exit 1; }
export QT_QPA_PLATFORM=offscreen
# The player's module lives in the game directory.
export LD_LIBRARY_PATH=$game${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
use_player "${3:-native}"

rec=$work/rec.raw
parec -d tessik_null.monitor --latency-msec=20 --format=s16le --rate=22050 --channels=1 --raw >"$rec" 2>/dev/null &
rec_pid=$!
sleep 0.3
answer=$("$probe" rewrite "$work" 2>"$work/probe.err")
sleep 0.5
kill "$rec_pid"; wait "$rec_pid" 2>/dev/null
heard=$("$probe" heard "$rec")
first=$(sed -n 's/^first //p' <<<"$heard")
second=$(sed -n 's/^second //p' <<<"$heard")
echo "$answer; heard ${first} ms of the old tone (600 played), ${second} ms of the new (300 played)"
# A stream that starts late on a loaded machine may lose a little of its start.
if [ "$answer" != "3 played" ] || [ "$first" -lt 300 ] || [ "$first" -gt 700 ] || [ "$second" -lt 150 ]; then
  echo "FAIL: the cue was not heard as its file held it each time"
  cat "$work/probe.err"
  exit 1
fi
echo "PASS: the unchanged cue played twice, the rewritten one as it is now"
