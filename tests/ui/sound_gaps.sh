#!/usr/bin/env bash
# Two cues, the second some time after the first, through the real player on a
# sound server of our own (a null sink): the second is dropped while the first
# is still heard and plays once it is over. What the sink received is counted
# from its monitor, by the pitch of each cue.
# Usage: sound_gaps.sh PROBE GAME_DIR [native|pulse]
set -u
probe=$1
game=$2

. "$(dirname "$0")/../common/helpers.sh"
start_player gaps "$game" "${3:-native}"

failed=0
printf '%-8s %-6s %-8s %-8s %-8s %-8s %s\n' first gap second expect answer "heard" "(ms of first/second)"
# first cue ms, gap ms, second cue ms, what the second must do
while read -r first gap second expect; do
  rec=$work/rec.raw
  parec -d tessik_null.monitor --latency-msec=20 --format=s16le --rate=22050 --channels=1 --raw >"$rec" 2>/dev/null &
  rec_pid=$!
  sleep 0.3
  answer=$("$probe" play "$work" "$first" "$gap" "$second" 2>"$work/probe.err" | sed -n 's/^second //p')
  sleep 0.5  # what the recorder still holds
  kill "$rec_pid"; wait "$rec_pid" 2>/dev/null
  heard=$("$probe" heard "$rec")
  heard_first=$(sed -n 's/^first //p' <<<"$heard")
  heard_second=$(sed -n 's/^second //p' <<<"$heard")
  printf '%-8s %-6s %-8s %-8s %-8s %s/%s\n' "$first" "$gap" "$second" "$expect" "$answer" "$heard_first" "$heard_second"
  bad=""
  [ "$answer" = "$expect" ] || bad="the player answered $answer"
  # Each cue that plays is heard (a stream that starts late may lose a little
  # of its start on a loaded machine), and the first one is never cut off.
  [ "$heard_first" -ge $((first / 2)) ] || bad="$bad; the first cue was cut short"
  if [ "$expect" = played ]; then
    [ "$heard_second" -ge $((second / 2)) ] || bad="$bad; the second cue did not reach the sink"
  else
    [ "$heard_second" -le 20 ] || bad="$bad; the dropped cue reached the sink"
  fi
  if [ -n "$bad" ]; then
    echo "  FAIL: ${bad#; }"
    cat "$work/probe.err"
    failed=1
  fi
done <<'CASES'
200 100 200 dropped
200 600 200 played
200 1500 200 played
1000 500 300 dropped
1000 1400 300 played
1900 1000 300 dropped
CASES

[ $failed -eq 0 ] || exit 1
echo "PASS: each second cue was dropped while the first was heard and played after it"
