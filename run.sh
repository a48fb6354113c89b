#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine and starts Ramulet.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
if [ ! -x build/ramulet ]; then
  echo "The window is not built yet (build/ramulet is missing)."
  exit 0
fi
exec build/ramulet "$@"
