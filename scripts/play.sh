#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it from its game directory.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --play
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target tessik
cd "$build/game"
exec ./tessik "$@"
