#!/usr/bin/env bash
# Makes the Windows installer and zip (scripts/package-windows.sh) and tries
# them under wine, in a wine prefix of their own (build-packages/wineprefix):
#   the MSI: `msiexec /i /qn` as the user, without administrator rights;
#     the installed ramulet-print.exe tells the project's version and lists
#     a folder with the same bytes as the Linux build's (all but the first
#     line, the folder's own path, which is a Windows path there); the
#     Start-menu entry, the folder on the user's PATH and the Explorer verb
#     "Ramulet で一覧を作成" (wine reg query); the window's smoke test
#     (tests/windows/window-smoke.sh) from the installed folder; then
#     `msiexec /x /qn` and nothing of it left in the install folder, the
#     Start menu, PATH or the registry.
#   the zip: unpacked into a fresh folder, the same smoke test runs there.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${RAMULET_BUILD_DIR:-build}"
out="${RAMULET_PACKAGE_DIR:-build-packages}"
fail() { echo "FAIL: $*" >&2; exit 1; }
windows_path() { local p; p=$(cd "$(dirname "$1")" && pwd)/$(basename "$1"); echo "Z:${p//\//\\}"; }

mapfile -t packages < <(scripts/package-windows.sh)
msi=${packages[0]} zip_file=${packages[1]}
version=$(scripts/project-version.sh)
echo "installer: $msi ($(du -k "$msi" | cut -f1) KiB)"
echo "zip: $zip_file ($(du -k "$zip_file" | cut -f1) KiB)"

wine=$(command -v wine64 || true)
for candidate in /usr/lib/wine/wine64 /usr/lib/x86_64-linux-gnu/wine/wine64; do
  [ -n "$wine" ] && break
  [ -x "$candidate" ] && wine=$candidate
done
[ -n "$wine" ] || fail "no wine64 (scripts/build-windows.sh installs it)"
wineserver="$(dirname "$wine")/wineserver"
[ -x "$wineserver" ] || wineserver=wineserver

work="$PWD/$out/windows-test"
rm -rf "$work"
mkdir -p "$work"
# No Gecko or Mono prompts, and no menu entries on the host for the
# Start-menu entry (winemenubuilder would write them into $HOME).
export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
"$wine" wineboot --init >/dev/null 2>&1
"$wineserver" -w
# The user's folders as wine names them, as Linux paths.
unix_path() { "$wine" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
local_app_data=$("$wine" cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
install_dir=$(unix_path "$local_app_data\\Programs\\Ramulet")
install_dir=${install_dir%/}
start_menu=$(unix_path "$("$wine" cmd /c 'echo %APPDATA%' 2>/dev/null | tr -d '\r')\\Microsoft\\Windows\\Start Menu\\Programs")
reg() { "$wine" reg "$@" 2>/dev/null | tr -d '\r'; }
# The window's smoke test; wine's chatter goes to a log, shown on failure.
smoke() {
  local status=0
  tests/windows/window-smoke.sh "$wine" "$1" "$2" > "$2.log" 2>&1 || status=$?
  grep -v '^wine: Read access denied for device' "$2.log" | tail -n 20
  return $status
}
verb_key='HKCU\Software\Classes\Directory\shell\Ramulet'

# Installed.
"$wine" msiexec /i "$(windows_path "$msi")" /qn || fail "msiexec /i ended with status $?"
"$wineserver" -w
[ -f "$install_dir/ramulet.exe" ] && [ -f "$install_dir/ramulet-print.exe" ] \
  || fail "no programs in $install_dir after the install"
(cd "$work/wineprefix/drive_c" && find . -path '*/Programs/Ramulet/*' -type f | sort) > "$work/installed-files.txt"
echo "installed into $local_app_data\\Programs\\Ramulet: $(wc -l < "$work/installed-files.txt") files"

printed_version=$("$wine" "$install_dir/ramulet-print.exe" --version | tr -d '\r' | head -n 1)
[[ "$printed_version" == *"$version"* ]] || fail "the installed ramulet-print.exe --version said '$printed_version', not $version"

# The same listing as Linux's, but for the first line (the folder's path).
mkdir -p "$work/tree/資料/下書き" "$work/tree/src"
: > "$work/tree/読んでね.txt"
: > "$work/tree/資料/下書き/メモ.txt"
: > "$work/tree/src/main.cpp"
"$wine" "$install_dir/ramulet-print.exe" -o "$(windows_path "$work/windows.txt")" "$(windows_path "$work/tree")" \
  || fail "the installed ramulet-print.exe -o failed"
"$build/ramulet-print" -o "$work/linux.txt" "$work/tree" || fail "the Linux build's ramulet-print -o failed"
python3 - "$work/linux.txt" "$work/windows.txt" "$(windows_path "$work/tree")" <<'EOF' || fail "the installed ramulet-print.exe listed other bytes than Linux's"
import sys
linux, windows, root = (open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read(), sys.argv[3])
def body(data):
    # UTF-16LE: the first line ends at the first encoded line feed.
    for i in range(0, len(data) - 1, 2):
        if data[i:i + 2] == b"\n\x00":
            return data[:i + 2], data[i + 2:]
    sys.exit("no line end in the listing")
(linux_first, linux_rest), (windows_first, windows_rest) = body(linux), body(windows)
if linux_rest != windows_rest:
    sys.exit("the lines below the folder's differ")
if root not in windows_first.decode("utf-16-le"):
    sys.exit("the first line is not " + root)
EOF

# The Start-menu entry, PATH and the Explorer verb.
[ -f "$start_menu/Ramulet.lnk" ] || fail "no Start-menu entry in $start_menu"
user_path=$(reg query 'HKCU\Environment' /v PATH || true)
grep -qiF "$local_app_data\\Programs\\Ramulet" <<<"$user_path" || fail "the install folder is not on the user's PATH: $user_path"
reg query "$verb_key" /ve >/dev/null || fail "no Explorer verb under $verb_key"
# reg query prints in the console's code page, which has no Japanese here:
# the texts are read from an export (UTF-16) instead.
reg export "$verb_key" "$(windows_path "$work/verb.reg")" /y >/dev/null || fail "reg export of $verb_key failed"
iconv -f UTF-16 -t UTF-8 "$work/verb.reg" | tr -d '\r' > "$work/verb.txt"
grep -qxF '@="Ramulet で一覧を作成"' "$work/verb.txt" || fail "the Explorer verb's text is not 'Ramulet で一覧を作成': $(cat "$work/verb.txt")"
expected_command="@=\"\\\"${local_app_data//\\/\\\\}\\\\Programs\\\\Ramulet\\\\ramulet.exe\\\" \\\"%1\\\"\""
grep -qixF "$expected_command" "$work/verb.txt" \
  || fail "the Explorer verb does not start ramulet.exe \"%1\": $(cat "$work/verb.txt")"

# The window from the installed folder.
smoke "$install_dir" "$work/smoke-installed" || fail "the smoke test in the installed folder failed"

# Uninstalled: nothing left.
"$wine" msiexec /x "$(windows_path "$msi")" /qn || fail "msiexec /x ended with status $?"
"$wineserver" -w
[ ! -e "$install_dir" ] || fail "left after the uninstall: $(find "$install_dir" | head -n 5 | tr '\n' ' ')"
[ ! -e "$start_menu/Ramulet.lnk" ] || fail "the Start-menu entry is left after the uninstall"
for key in "$verb_key" 'HKCU\Software\Ramulet'; do
  if reg query "$key" >/dev/null; then fail "$key is left in the registry after the uninstall"; fi
done
# Nor anywhere else in the registry (wine keeps it in the prefix's .reg
# files, written out when its server ends).
"$wineserver" -w
if grep -il ramulet "$WINEPREFIX"/*.reg; then fail "Ramulet is still named in the registry after the uninstall"; fi
user_path=$(reg query 'HKCU\Environment' /v PATH || true)
if grep -qiF 'Programs\Ramulet' <<<"$user_path"; then fail "the install folder is still on the user's PATH: $user_path"; fi
echo "PASS: the installer installed, ran and left nothing after msiexec /x"

# The zip in a fresh folder.
mkdir -p "$work/portable"
unzip -q "$zip_file" -d "$work/portable"
portable="$work/portable/$(basename "$zip_file" .zip)"
[ -f "$portable/README.txt" ] || fail "no README.txt in the zip"
(cd "$portable" && find . -type f ! -name README.txt | sed 's|^\./||' | sort) > "$work/zip-files.txt"
sed 's|^.*/Programs/Ramulet/||' "$work/installed-files.txt" | sort | diff -u - "$work/zip-files.txt" \
  || fail "the zip holds other files than the installer"
smoke "$portable" "$work/smoke-portable" || fail "the smoke test in the unpacked zip failed"
echo "PASS: the zip unpacked into a fresh folder runs"
