#!/usr/bin/env bash
# Cross-builds the engine, the save core, the command line and their plain
# C++ tests for 64-bit Windows into build-windows/ (or
# $RAMULET_WINDOWS_BUILD_DIR) with Debian's mingw-w64, installing it and
# wine64 (which runs the tests: ctest --test-dir build-windows) when missing.
# Extra arguments go to the configure step (e.g. -DRAMULET_WERROR=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${RAMULET_WINDOWS_BUILD_DIR:-build-windows}"

packages=(cmake g++-mingw-w64-x86-64-posix wine64)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Run as root or install sudo: missing packages: ${missing[*]}" >&2; exit 1; }
    sudo=(sudo)
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# A slowfs from the Linux build lets the tests see a folder that cannot be
# read (wine runs as root here and grants everything else).
slowfs=()
linux_slowfs="${RAMULET_BUILD_DIR:-build}/tools/slowfs/slowfs"
if [ -x "$linux_slowfs" ]; then
  slowfs=(-DRAMULET_SLOWFS_PROGRAM="$PWD/$linux_slowfs")
fi
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "${slowfs[@]}" "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
