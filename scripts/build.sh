#!/usr/bin/env bash
# Configures and builds the Release tree in build/ (or $RAMULET_BUILD_DIR).
# Extra arguments go to the configure step (e.g. -DRAMULET_WERROR=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${RAMULET_BUILD_DIR:-build}"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
