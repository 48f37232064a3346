#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan and UBSan) in build-fuzz/ and
# runs each on its seed corpus, all four at once.
#   bash scripts/fuzz.sh [SECONDS]     seconds per target, 30 unless given
# New inputs go to a scratch directory; a finding is kept in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --fuzz
build=${BUILD_DIR:-build}-fuzz
seconds=${1:-30}
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSIK_BUILD_TESTS=ON \
  -DTESSIK_BUILD_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$build" --target tessik_fuzz -j"$jobs"

fuzz=$build/tests/fuzz
findings=$(realpath -m "$build")/findings
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$findings"
pids=()
for target in level scores mapcfg bmp; do
  mkdir -p "$scratch/$target"
  corpora=("$fuzz/corpus/$target")
  [ -d "tests/fuzz/corpus/$target" ] && corpora+=("tests/fuzz/corpus/$target")
  # The game names every unreadable file on stderr, which would flood the log:
  # the target's stderr is closed, and a finding is replayed below to show why.
  "$fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -close_fd_mask=2 -print_final_stats=1 -artifact_prefix="$findings/$target-" \
    "$scratch/$target" "${corpora[@]}" \
    >"$scratch/$target.log" 2>&1 &
  pids+=($!)
done
status=0
i=0
for target in level scores mapcfg bmp; do
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$scratch/$target.log")
    echo "fuzz_$target: ${runs:-?} runs, no finding"
  else
    echo "fuzz_$target: FAILED" >&2
    tail -n 20 "$scratch/$target.log" >&2
    for finding in "$findings/$target-"*; do
      [ -f "$finding" ] || continue
      echo "--- $finding" >&2
      "$fuzz/fuzz_$target" "$finding" 2>&1 | grep -v '^tessik: cannot read' | tail -n 40 >&2
    done
    status=1
  fi
  i=$((i + 1))
done
exit $status
