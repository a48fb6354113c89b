#!/usr/bin/env bash
# Installs the Debian packages Ramulet needs to build, run and test, skipping
# the ones already present. Works as root or through sudo.
set -euo pipefail

packages=(
  build-essential cmake
  libicu-dev
  qt6-base-dev qt6-qpa-plugins libgl-dev
  qt6-translations-l10n
  fonts-noto-cjk fonts-naver-d2coding
  xvfb xauth
  groff-base
  chromium
  ccache mold
  pkg-config fuse3 libfuse3-dev
  libattr1-dev
  lintian
  git
  time
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Run as root or install sudo: missing packages: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
