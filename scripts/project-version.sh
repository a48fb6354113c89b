#!/usr/bin/env bash
# Prints Ramulet's version, the one in the top CMakeLists.txt's
# project(VERSION ...): the packages take it from there, as the programs'
# --version and the About box do through CMake.
set -euo pipefail
cd "$(dirname "$0")/.."
version=$(sed -n 's/^project(Ramulet VERSION \([0-9][0-9.]*\)[ )].*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "No project(Ramulet VERSION ...) in CMakeLists.txt" >&2; exit 1; }
echo "$version"
