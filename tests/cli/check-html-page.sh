#!/usr/bin/env bash
# The exported page in a real browser (Debian's chromium, headless): it
# opens from the file alone, a folder opens, a search finds a name in a
# sub-folder with its path, and Japanese names come through. The page's own
# self-test (#selftest=PATH) opens PATH's folders, searches its last name
# and writes what it saw into the DOM, which --dump-dom prints.
# Usage: check-html-page.sh RAMULET_PRINT
set -uo pipefail
print=$1
browser=$(command -v chromium || command -v chromium-browser) || { echo "chromium is not installed"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/tree/資料/2024" "$dir/tree/empty"
touch "$dir/tree/資料/2024/請求書 1.pdf" "$dir/tree/資料/見積もり.xlsx" "$dir/tree/top<script>.txt"
"$print" --format=html --sort=name --counts --size=short --date --keep-extensions -o "$dir/page.html" "$dir/tree" || exit 1
dom=$(timeout 120 "$browser" --headless --no-sandbox --disable-gpu --user-data-dir="$dir/profile" \
      --dump-dom "file://$dir/page.html#selftest=%E8%B3%87%E6%96%99/2024/%E8%AB%8B%E6%B1%82%E6%9B%B8" 2>/dev/null)
result=$(grep -o '<pre id="selftest">.*</pre>' <<<"$dom" | sed -e 's/<[^>]*>//g' -e 's/&lt;/</g' -e 's/&gt;/>/g' -e 's/&amp;/\&/g')
[ -n "$result" ] || { echo "no self-test result in the page's DOM"; exit 1; }
echo "$result"
status=0
check() { grep -qF -- "$1" <<<"$result" || { echo "missing: $1"; status=1; }; }
check '"entries":6'
check '"opened":true'
# The tree after opening 資料 and 2024: the root's rows, then theirs.
check '"rows":["top<script>.txt","empty/","資料/","見積もり.xlsx","2024/","請求書 1.pdf"]'
check "\"hits\":[\"$dir/tree/資料/2024/請求書 1.pdf\"]"
check '"hitRows":1'
exit $status
