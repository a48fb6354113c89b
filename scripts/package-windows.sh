#!/usr/bin/env bash
# Makes the Windows packages from the cross-built tree in build-windows/ (or
# $RAMULET_WINDOWS_BUILD_DIR; scripts/build-windows.sh builds it, with the
# window) into build-packages/ (or $RAMULET_PACKAGE_DIR):
#   ramulet-VERSION-windows-x64.msi  the per-user installer, made with wixl
#                                    from packaging/windows/ramulet.wxs
#   ramulet-VERSION-windows-x64.zip  the same files in a folder of their own,
#                                    with packaging/windows/README.txt
# Both hold what `cmake --install` gathers into bin/: the two programs,
# the DLLs, the plugins, the translation and qt.conf. The version is
# CMake's project(VERSION ...). Prints the two packages' paths.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${RAMULET_WINDOWS_BUILD_DIR:-build-windows}"
out="${RAMULET_PACKAGE_DIR:-build-packages}"
version=$(scripts/project-version.sh)
name="ramulet-$version-windows-x64"

for tool in wixl wixl-heat msibuild zip; do
  command -v "$tool" >/dev/null || { echo "$tool missing (scripts/build-windows.sh installs it)" >&2; exit 1; }
done
work="$out/windows"
rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$PWD/$work/staged" >/dev/null
files="$PWD/$work/staged/bin"
[ -f "$files/ramulet.exe" ] || { echo "No ramulet.exe in $build: build the window (a Qt for mingw-w64)" >&2; exit 1; }

# The installer: wixl-heat lists the files as components, wixl links them
# with the product's own description.
find "$files" -type f | LC_ALL=C sort |
  wixl-heat --prefix "$files/" --directory-ref INSTALLDIR --component-group RamuletFiles --var var.SourceDir \
  > "$work/files.wxs"
# wixl takes the files' paths relative to the folder it runs in.
msi="$PWD/$out/$name.msi"
cp src/app/resources/windows/ramulet.ico "$work/ramulet.ico"
(cd "$work" && wixl --arch x64 -D Version="$version" -D SourceDir=staged/bin -D IconFile=ramulet.ico \
  -o "$msi" "$OLDPWD/packaging/windows/ramulet.wxs" files.wxs)
msi="$out/$name.msi"
# Then what wixl cannot write (packaging/windows/msi-additions.sql), in a
# database whose code page is UTF-8.
printf '\r\n\r\n65001\t_ForceCodepage\r\n' > "$work/_ForceCodepage.idt"
msibuild "$msi" -i "$work/_ForceCodepage.idt"
while IFS= read -r query; do
  case "$query" in ''|--*) continue ;; esac
  msibuild "$msi" -q "$query"
done < packaging/windows/msi-additions.sql

# The zip: one folder named after the release, README.txt at its top with
# Windows line ends.
mkdir -p "$work/zip/$name"
cp -a "$files/." "$work/zip/$name/"
sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' packaging/windows/README.txt > "$work/zip/$name/README.txt"
zip_file="$PWD/$out/$name.zip"
rm -f "$zip_file"
(cd "$work/zip" && find "$name" -exec touch -d "@$(git log -1 --format=%ct 2>/dev/null || date +%s)" {} + &&
  find "$name" | LC_ALL=C sort | zip -q -X -9 "$zip_file" -@)
echo "$msi"
echo "$out/$name.zip"
