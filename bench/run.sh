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
cmake --build "$build" -j6 --target tessik tessik_sound tessik_sound_native tessik_bench tessik_bare_window \
  tessik_startwatch tessik_levelcheck >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# On a private X server.
bash scripts/with_xvfb.sh bash bench/measure.sh "$build" "$out" "${1:-}" 2>"$out/stderr.txt" || {
  grep -v "^Running\|^Run on\|^CPU Caches\|^  L[0-9]\|^Load Average\|WARNING\|^20[0-9-]*T" "$out/stderr.txt" >&2
  exit 1
}
python3 bench/report.py "$out"
