#!/usr/bin/env bash
# Makes the README's picture again from today's window: builds, runs the
# docs_screenshot test (the real window under Xvfb listing a fixture tree,
# written to build/docs/window.png) and copies the picture to docs/window.png.
# Look at it before committing it.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${RAMULET_BUILD_DIR:-build}"
scripts/install-deps.sh
scripts/build.sh "$@"
ctest --test-dir "$build" -R '^docs_screenshot$' --output-on-failure
cp "$build/docs/window.png" docs/window.png
echo "docs/window.png: $(stat -c %s docs/window.png) bytes"
