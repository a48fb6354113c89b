#!/usr/bin/env bash
# Cross-builds the engine, the save core, the command line, their plain C++
# tests and, where a Qt for mingw-w64 is found (below), the window for 64-bit
# Windows into build-windows/ (or
# $RAMULET_WINDOWS_BUILD_DIR) with Debian's mingw-w64, installing it and
# wine64 (which runs the tests: ctest --test-dir build-windows) when missing.
# Extra arguments go to the configure step (e.g. -DRAMULET_WERROR=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${RAMULET_WINDOWS_BUILD_DIR:-build-windows}"

packages=(cmake g++-mingw-w64-x86-64-posix wine64 wixl msitools zip qt6-base-dev-tools xvfb xauth xdotool x11-utils fonts-noto-cjk fonts-naver-d2coding)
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
# The window too, where a Qt 6 for mingw-w64 is at hand: QT_MINGW_PREFIX
# names one (its lib/cmake/Qt6/qt.toolchain.cmake), else the workplace's
# prebuilt SDK (../shared/qt6-mingw/qt6-mingw-sdk.tar.gz) is unpacked into
# the build folder once. Without either, the engine-only build as before.
toolchain=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake")
qt_prefix="${QT_MINGW_PREFIX:-}"
sdk_archive="${RAMULET_QT_MINGW_SDK:-}"
if [ -z "$sdk_archive" ]; then
  for candidate in "$PWD/../shared/qt6-mingw/qt6-mingw-sdk.tar.gz" /work/shared/qt6-mingw/qt6-mingw-sdk.tar.gz; do
    if [ -f "$candidate" ]; then sdk_archive=$candidate; break; fi
  done
fi
if [ -z "$qt_prefix" ] && [ -n "$sdk_archive" ] && [ -f "$sdk_archive" ]; then
  qt_prefix="$PWD/$build/qt6-mingw"
  if [ ! -f "$qt_prefix/.unpacked" ] || [ "$sdk_archive" -nt "$qt_prefix/.unpacked" ]; then
    rm -rf "$qt_prefix"
    mkdir -p "$build"
    tar xzf "$sdk_archive" -C "$build"
    touch "$qt_prefix/.unpacked"
  fi
fi
if [ -n "$qt_prefix" ]; then
  echo "Windows build with the window, against the Qt in $qt_prefix"
  # Qt's toolchain file loads ours first; moc, rcc and uic come from the
  # host's Qt of the same version.
  toolchain=(-DCMAKE_TOOLCHAIN_FILE="$qt_prefix/lib/cmake/Qt6/qt.toolchain.cmake"
             -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake"
             -DQT_HOST_PATH=/usr)
fi
# A build folder configured with the other toolchain is configured afresh:
# CMake keeps the first toolchain file of a folder.
if [ -f "$build/CMakeCache.txt" ] &&
   ! grep -qxF "CMAKE_TOOLCHAIN_FILE:FILEPATH=${toolchain[0]#-DCMAKE_TOOLCHAIN_FILE=}" "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
if [ -z "$qt_prefix" ]; then
  echo "Windows build without the window: no Qt for mingw-w64 (QT_MINGW_PREFIX, or the SDK archive in ../shared/qt6-mingw/)"
fi
cmake -S . -B "$build" "${toolchain[@]}" \
  -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "${slowfs[@]}" "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
