#!/usr/bin/env bash
# One tone in each wave form the player takes (8-bit unsigned, 16- and 32-bit
# integer, 32-bit float, the extensible form of integer and float), through the
# real player on a sound server of our own (a null sink): each must reach the
# sink as that tone, read from its monitor by its pitch.
# Usage: sound_forms.sh PROBE GAME_DIR [native|pulse]
set -u
probe=$1
game=$2

. "$(dirname "$0")/../common/helpers.sh"
start_player forms "$game" "${3:-native}"

ms=400
failed=0
for form in u8 s16 s32 f32 ext-s16 ext-f32; do
  rec=$work/rec.raw
  parec -d tessik_null.monitor --latency-msec=20 --format=s16le --rate=22050 --channels=1 --raw >"$rec" 2>/dev/null &
  rec_pid=$!
  sleep 0.3
  answer=$("$probe" form "$work" "$form" "$ms" 2>"$work/probe.err")
  sleep 0.5
  kill "$rec_pid"; wait "$rec_pid" 2>/dev/null
  heard=$("$probe" heard "$rec" | sed -n 's/^first //p')
  echo "$form: $answer, ${heard} ms of $ms heard"
  if [ "$answer" != "$form played" ] || [ "$heard" -lt $((ms / 2)) ]; then
    echo "  FAIL: the $form tone did not reach the sink"
    cat "$work/probe.err"
    failed=1
  fi
done

[ $failed -eq 0 ] || exit 1
echo "PASS: every wave form reached the sink as its tone"
