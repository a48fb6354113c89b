#!/usr/bin/env bash
# The Windows window under wine on Xvfb: ramulet.exe starts on a fixture
# folder, shows the window titled "Ramulet" with the designed client area
# below its menu bar, lists the folder, saves it through the window with the
# keyboard (Ctrl+S, a Z:\ path, Enter), and closes on Ctrl+Q. The saved
# bytes must equal ramulet-print.exe -o of the same folder. A screenshot of
# the window is left in the work folder (window-smoke.png) for people to
# look at. From a shell, --print and -o reach ramulet-print.exe and
# --version is answered without a window.
#
# window-smoke.sh WINE64 EXE_FOLDER WORK_FOLDER
set -euo pipefail
wine=$1 exe_dir=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)

fail() { echo "FAIL: $*" >&2; exit 1; }
windows_path() { local p; p=$(cd "$(dirname "$1")" && pwd)/$(basename "$1"); echo "Z:${p//\//\\}"; }

# The fixture: Japanese, ASCII and a nested folder, with files at each level.
rm -rf "$work"
mkdir -p "$work/tree/資料/下書き" "$work/tree/src"
: > "$work/tree/読んでね.txt"
: > "$work/tree/資料/報告書.docx"
: > "$work/tree/資料/下書き/メモ.txt"
: > "$work/tree/src/main.cpp"

# Fonts: wine started this way loads none of its own; its fonts and a CJK
# one are linked into the prefix so that dialogs and Japanese text draw.
fonts="$WINEPREFIX/drive_c/windows/Fonts"
mkdir -p "$fonts"
for f in /usr/share/wine/fonts/*.ttf /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc; do
  [ -e "$f" ] && ln -sf "$f" "$fonts/"
done

# Wine's windows go to the display of the prefix's desktop process, which
# the first program of a session starts: this test runs alone (RUN_SERIAL)
# and ends whatever session the tests before it left, so that its session
# starts on the X server below.
wineserver="$(dirname "$wine")/wineserver"
[ -x "$wineserver" ] || wineserver=wineserver
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true

# An X server of our own; its screen is also an XWD file for the screenshot.
mkdir -p "$work/fb"
Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp -fbdir "$work/fb" 3>"$work/display" &
xvfb=$!
for _ in $(seq 1 60); do [ -s "$work/display" ] && break; sleep 0.5; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"
ramulet=""
cleanup() {
  [ -n "$ramulet" ] && kill "$ramulet" 2>/dev/null
  # The session ends with its X server, before another test needs wine.
  "$wineserver" -k 2>/dev/null
  "$wineserver" -w 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait 2>/dev/null || true
}
trap cleanup EXIT

tree=$(windows_path "$work/tree")
saved="$work/saved.txt"
"$wine" "$exe_dir/ramulet.exe" "$tree" &
ramulet=$!

window=""
for _ in $(seq 1 120); do
  window=$(xdotool search --onlyvisible --name '^Ramulet$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.5
done
[ -n "$window" ] || fail "no window titled Ramulet within 60 s"

# Without a window manager the X window is the whole Windows window: the
# menu bar and the designed client area, no caption or frame.
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "window: ${WIDTH}x${HEIGHT} at ${X},${Y}"
[ "$WIDTH" -eq 737 ] || fail "client width $WIDTH, designed 737"
menu=$((HEIGHT - 533))
[ "$menu" -ge 15 ] && [ "$menu" -le 40 ] || fail "height $HEIGHT is not 533 below a menu bar"

# The listing of four files is done long before this; then save it.
sleep 3
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers ctrl+s
dialog=""
for _ in $(seq 1 40); do
  dialog=$(xdotool search --onlyvisible --name '保存' 2>/dev/null | grep -v "^$window\$" | head -n 1) && [ -n "$dialog" ] && break
  sleep 0.5
done
[ -n "$dialog" ] || fail "Ctrl+S opened no save dialog"
xdotool windowfocus --sync "$dialog"
sleep 1
xdotool type --delay 20 "$(windows_path "$saved")"
xdotool key Return
for _ in $(seq 1 40); do
  [ -s "$saved" ] && break
  sleep 0.5
done
[ -s "$saved" ] || fail "nothing saved at $saved"

# The screenshot, cut to the window.
sleep 1
python3 "$here/xwd-to-png.py" "$work/fb/Xvfb_screen0" "$work/window-smoke.png" "$X" "$Y" "$WIDTH" "$HEIGHT" \
  || echo "no screenshot (python3 missing?)"

xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers ctrl+q
for _ in $(seq 1 40); do
  kill -0 "$ramulet" 2>/dev/null || break
  sleep 0.5
done
if kill -0 "$ramulet" 2>/dev/null; then fail "Ctrl+Q did not close the window within 20 s"; fi
wait "$ramulet" || fail "ramulet.exe ended with status $?"
ramulet=""

"$wine" "$exe_dir/ramulet-print.exe" -o "$(windows_path "$work/printed.txt")" "$tree" \
  || fail "ramulet-print.exe failed"
cmp "$saved" "$work/printed.txt" || fail "the window saved other bytes than ramulet-print -o"

# The same program from a shell: --print and -o go to ramulet-print.exe,
# whose status comes back; --version is answered without a window.
"$wine" "$exe_dir/ramulet.exe" --print -o "$(windows_path "$work/forwarded.txt")" "$tree" \
  || fail "ramulet.exe --print -o ended with status $?"
cmp "$saved" "$work/forwarded.txt" || fail "ramulet.exe --print -o wrote other bytes than ramulet-print -o"
status=0
"$wine" "$exe_dir/ramulet.exe" --print "$(windows_path "$work/missing")" >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "ramulet.exe --print of a missing folder ended with $status, not ramulet-print's 2"
version=$("$wine" "$exe_dir/ramulet.exe" --version | tr -d '\r')
[[ "$version" == "Ramulet "* ]] || fail "ramulet.exe --version said '$version'"
echo "PASS: listed, saved the same bytes as ramulet-print -o, closed; screenshot $work/window-smoke.png"
