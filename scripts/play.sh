#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it from its game directory.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --play
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# A build with nothing to do says nothing: only the steps that do work show.
cmake --build "$build" -j"$(nproc)" --target tessik | sed -u -e '/^\[ *[0-9]*%\] Built target /d' \
  -e '/^ninja: no work to do\.$/d' -e '/^Consolidate compiler generated dependencies of target /d'
cd "$build/game"
exec ./tessik "$@"
