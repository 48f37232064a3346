#!/usr/bin/env bash
# The measuring half of bench/run.sh, on the X server of DISPLAY:
#   measure.sh BUILD_DIR OUT_DIR [--quick]
set -euo pipefail
build=$(cd "$1" && pwd)
out=$2
idle_ms=60000
[ "${3:-}" = "--quick" ] && idle_ms=10000
cd "$build/game"
# The game's sound player, found by the benchmark program as by the game, on a
# sound server of its own with a null sink that sleeps when idle, as a desktop has one.
export LD_LIBRARY_PATH=$build/game${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
if command -v pulseaudio >/dev/null && command -v pactl >/dev/null; then
  mkdir -p "$out/run"
  chmod 700 "$out/run"
  export XDG_RUNTIME_DIR=$out/run PULSE_SERVER=unix:$out/pulse.sock
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    -L "module-null-sink sink_name=bench_null" -L module-suspend-on-idle \
    -L "module-native-protocol-unix socket=$out/pulse.sock auth-anonymous=1" \
    </dev/null >"$out/pulse.log" 2>&1 &
  pulse=$!
  trap 'kill "$pulse" 2>/dev/null' EXIT
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
fi
bench=$build/bench/tessik_bench
bare=$build/bench/tessik_bare_window
watch=$build/bench/tessik_startwatch

# In-process figures: rounds of every case in turn, so that the cases alternate.
for round in 1 2 3 4 5 6 7; do
  "$bench" --benchmark_min_time=0.1 --benchmark_out="$out/bench_$round.json" \
    --benchmark_out_format=json >/dev/null
done

# Start-up and memory from outside, the game and the bare program alternating.
: >"$out/game_start.txt"
: >"$out/bare_start.txt"
for _ in 1 2 3 4 5 6 7 8 9 10; do
  "$watch" --rss-after 2000 -- ./tessik >>"$out/game_start.txt"
  "$watch" --rss-after 2000 -- "$bare" >>"$out/bare_start.txt"
done

# Processor time at the start screen, then in a running game (a click on the
# start corner of the window the game places at 100, 100). The game's start
# and its first ticks are not idle: the span begins 3 s after the click.
"$watch" --cpu-after 2000 --cpu-for "$idle_ms" -- ./tessik >"$out/idle_start.txt"
STARTWATCH_CLICK="xdotool mousemove 105 104 click 1" \
  "$watch" --click-after 2000 --cpu-after 5000 --cpu-for "$idle_ms" -- ./tessik >"$out/idle_game.txt"
# The floor for both: a bare program repainting 16 x 16 pixels once a second.
"$watch" --cpu-after 2000 --cpu-for "$idle_ms" -- "$bare" --tick >"$out/idle_bare.txt"

# The level checker on the shipped set, one solver against four, alternating;
# the two printouts must be the same.
check=$build/tools/levelcheck/tessik_levelcheck
: >"$out/levelcheck.txt"
for _ in 1 2 3; do
  for jobs in 1 4; do
    start=$EPOCHREALTIME
    "$check" Default --deals 200 --jobs "$jobs" >"$out/levelcheck_$jobs.out" 2>/dev/null || true
    echo "jobs=$jobs start=$start end=$EPOCHREALTIME" >>"$out/levelcheck.txt"
  done
  cmp -s "$out/levelcheck_1.out" "$out/levelcheck_4.out" || echo "differ=1" >>"$out/levelcheck.txt"
done
