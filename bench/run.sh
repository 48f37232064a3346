#!/usr/bin/env bash
# Builds the game as scripts/play.sh does, with the benchmarks beside it, runs
# them all on a private Xvfb and prints every goal of the speed table with the
# ratio measured in this run. --quick shortens the idle spans from 60 s to 10 s.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --bench
build=${BUILD_DIR:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSIK_BUILD_BENCH=ON \
  -DTESSIK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j8 --target tessik tessik_sound tessik_bench tessik_bare_window \
  tessik_startwatch >/dev/null
out=$(mktemp -d)
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$out"
}
trap cleanup EXIT
# A private X server; it picks a free display number and tells it when ready.
Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp 3>"$out/display" </dev/null >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$out/display" ] && break; sleep 0.1; done
[ -s "$out/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$out/display")
unset XAUTHORITY WAYLAND_DISPLAY QT_QPA_PLATFORM
bash bench/measure.sh "$build" "$out" "${1:-}" 2>"$out/stderr.txt" || {
  grep -v "^Running\|^Run on\|^CPU Caches\|^  L[0-9]\|^Load Average\|WARNING\|^20[0-9-]*T" "$out/stderr.txt" >&2
  exit 1
}
python3 bench/report.py "$out"
