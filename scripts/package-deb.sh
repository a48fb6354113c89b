#!/usr/bin/env bash
# Makes the Debian package ramulet_VERSION_amd64.deb from the Release tree in
# build/ (or $RAMULET_BUILD_DIR; scripts/build.sh builds it) into
# build-packages/ (or $RAMULET_PACKAGE_DIR): what `cmake --install` puts
# under /usr, stripped, the manual pages compressed, the copyright file and
# a changelog entry, the dependencies computed by dpkg-shlibdeps from the
# programs, plus what they load at run time and dpkg-shlibdeps cannot see
# (packaging/debian/control.in: Qt's platform plugins; Qt's Japanese
# translation and a Japanese font recommended). The version is CMake's
# project(VERSION ...).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${RAMULET_BUILD_DIR:-build}"
out="${RAMULET_PACKAGE_DIR:-build-packages}"
here="$PWD"

version=$(scripts/project-version.sh)
arch=$(dpkg --print-architecture)
deb="$out/ramulet_${version}_${arch}.deb"

work="$out/deb"
root="$work/root"
rm -rf "$work"
mkdir -p "$root" "$out"
DESTDIR="$PWD/$root" cmake --install "$build" --prefix /usr >/dev/null

# Debian's layout: stripped programs, compressed manual pages, the
# copyright file and changelog under /usr/share/doc/ramulet.
for program in "$root"/usr/bin/*; do
  strip --strip-unneeded --remove-section=.comment --remove-section=.note "$program"
done
gzip -9n "$root"/usr/share/man/man1/*.1
doc="$root/usr/share/doc/ramulet"
mkdir -p "$doc"
install -m 644 packaging/debian/copyright "$doc/copyright"
# One changelog entry for the release, dated by the last commit so that the
# package is the same bytes for the same tree.
date=$(git log -1 --format=%cD 2>/dev/null || date -R)
{
  printf 'ramulet (%s) unstable; urgency=medium\n\n' "$version"
  printf '  * Release %s: the window ramulet and the command line ramulet-print.\n\n' "$version"
  printf ' -- %s  %s\n' "$(sed -n 's/^Maintainer: //p' packaging/debian/control.in)" "$date"
} | gzip -9n > "$doc/changelog.Debian.gz"
chmod 644 "$doc/changelog.Debian.gz"

# dpkg-shlibdeps wants to be run from a source tree with debian/control.
mkdir -p "$work/src/debian"
printf 'Source: ramulet\n\nPackage: ramulet\nArchitecture: any\n' > "$work/src/debian/control"
depends=$(cd "$work/src" && dpkg-shlibdeps -O "$here/$root"/usr/bin/* 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "dpkg-shlibdeps found no dependencies" >&2; exit 1; }

mkdir -p "$root/DEBIAN"
size=$(du -k -s --exclude=DEBIAN "$root" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@DEPENDS@/$depends/" -e "s/@SIZE@/$size/" \
  packaging/debian/control.in > "$root/DEBIAN/control"
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$root/DEBIAN/md5sums"
chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
find "$root" -type d -exec chmod 755 {} +
find "$root/usr/share" -type f -exec chmod 644 {} +

dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"
