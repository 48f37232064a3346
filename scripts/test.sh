#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (GUI tests offscreen).
#   --sanitize   the same suite built with ASan and UBSan, in build-asan/ (BUILD_DIR-asan)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --tests
options=()
# CI sets TESSIK_WERROR=ON: a warning fails the build.
[ -n "${TESSIK_WERROR:-}" ] && options+=(-DTESSIK_WERROR="$TESSIK_WERROR")
# ... and TESSIK_BUILD_BENCH=ON, so that the benchmarks keep building.
[ -n "${TESSIK_BUILD_BENCH:-}" ] && options+=(-DTESSIK_BUILD_BENCH="$TESSIK_BUILD_BENCH")
build=${BUILD_DIR:-build}
if [ "${1:-}" = "--sanitize" ]; then
  build=${BUILD_DIR:-build}-asan
  options+=(-DTESSIK_SANITIZE=ON)
  # Any report stops the test that caused it; leaks count as reports. No
  # strict_string_checks: the X keyboard library strndup()s unterminated buffers.
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
fi
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSIK_BUILD_TESTS=ON "${options[@]}" >/dev/null
cmake --build "$build" -j"$jobs"
export QT_QPA_PLATFORM=offscreen
# ctest names the tests that skipped but not why: their own words follow.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 300 | tee "$log" || status=$?
skipped=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$log" | tr '\n' ' ')
if [ -n "$skipped" ]; then
  awk -v names="$skipped" -f scripts/skipped.awk "$build/Testing/Temporary/LastTest.log"
fi
exit "$status"
