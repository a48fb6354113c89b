#!/usr/bin/env bash
# Makes the Debian package (scripts/package-deb.sh) and tries it as a user
# would: its files are exactly what `cmake --install` puts under /usr (plus
# Debian's copyright and changelog, the manual pages compressed), lintian
# reports no error, `apt-get install ./ramulet_….deb` brings what it needs,
# the installed ramulet-print lists a small folder with the same bytes as
# the build's and both programs tell the project's version, and a purge
# leaves none of its files. Installs and removes a system package: for a
# throw-away machine (CI), as root.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${RAMULET_BUILD_DIR:-build}"
out="${RAMULET_PACKAGE_DIR:-build-packages}"
fail() { echo "FAIL: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "installs a package: run as root (on a throw-away machine)"

deb=$(scripts/package-deb.sh)
version=$(scripts/project-version.sh)
echo "package: $deb ($(du -k "$deb" | cut -f1) KiB)"
work="$out/deb-test"
rm -rf "$work"
mkdir -p "$work"

# The package's files against cmake --install's.
dpkg-deb -x "$deb" "$work/unpacked"
DESTDIR="$PWD/$work/staged" cmake --install "$build" --prefix /usr >/dev/null
(cd "$work/staged" && find . -type f | sed 's/\.1$/.1.gz/' | sort) > "$work/staged.list"
(cd "$work/unpacked" && find . -type f | sort) |
  grep -vxF -e ./usr/share/doc/ramulet/copyright -e ./usr/share/doc/ramulet/changelog.Debian.gz > "$work/unpacked.list"
diff -u "$work/staged.list" "$work/unpacked.list" || fail "the package's files differ from cmake --install's"
[ -f "$work/unpacked/usr/share/doc/ramulet/copyright" ] || fail "no copyright file"
zcat "$work/unpacked/usr/share/doc/ramulet/changelog.Debian.gz" | head -n 1 | grep -qF "ramulet ($version)" \
  || fail "the changelog's entry is not for $version"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || fail "no Qt in the dependencies: $(dpkg-deb -f "$deb" Depends)"

# lintian: warnings are shown, an error fails.
lintian_status=0
lintian --tag-display-limit 0 "$deb" > "$work/lintian.txt" 2>&1 || lintian_status=$?
echo "lintian said (status $lintian_status):"
sed 's/^/  /' "$work/lintian.txt"
if grep -q '^E:' "$work/lintian.txt"; then fail "lintian reports errors"; fi

# Installed as a user installs it.
export DEBIAN_FRONTEND=noninteractive
if dpkg-query -W -f='${Status}' ramulet 2>/dev/null | grep -q 'install ok installed'; then
  fail "ramulet is installed already: this test would remove it"
fi
apt-get install -y -qq "./$deb" >/dev/null
mkdir -p "$work/tree/資料/下書き"
: > "$work/tree/読んでね.txt"
: > "$work/tree/資料/下書き/メモ.txt"
/usr/bin/ramulet-print "$work/tree" > "$work/installed.txt" || fail "the installed ramulet-print failed"
"$build/ramulet-print" "$work/tree" > "$work/built.txt"
cmp "$work/built.txt" "$work/installed.txt" || fail "the installed ramulet-print lists other bytes than the build's"
[ "$(/usr/bin/ramulet-print --version | head -n 1)" = "$("$build/ramulet-print" --version | head -n 1)" ] \
  || fail "the installed ramulet-print tells another version"
/usr/bin/ramulet-print --version | grep -qF "$version" || fail "ramulet-print --version does not say $version"
[ "$(QT_QPA_PLATFORM=offscreen /usr/bin/ramulet --version)" = "Ramulet $version" ] \
  || fail "ramulet --version did not say 'Ramulet $version'"
man -w ramulet-print >/dev/null 2>&1 || [ -f /usr/share/man/man1/ramulet-print.1.gz ] || fail "no manual page"

# Purged, nothing of it is left.
dpkg -L ramulet > "$work/installed-paths.txt"
apt-get purge -y -qq ramulet >/dev/null
left=()
while IFS= read -r path; do
  case "$path" in /.|/usr|/usr/bin|/usr/share) continue ;; esac
  # Folders that other packages own too stay; the package's own go.
  if [ -e "$path" ] && ! { [ -d "$path" ] && dpkg -S "$path" >/dev/null 2>&1; }; then
    left+=("$path")
  fi
done < "$work/installed-paths.txt"
[ ${#left[@]} -eq 0 ] || fail "left after the purge: ${left[*]}"
dpkg-query -W ramulet >/dev/null 2>&1 && fail "dpkg still knows ramulet after the purge"
echo "PASS: $deb installed, ran, purged"
