#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine, builds (warnings as errors)
# and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh -DRAMULET_WERROR=ON
ctest --test-dir build --output-on-failure --parallel "$(nproc)" "$@"
