#!/usr/bin/env bash
# The exported page in a real browser (Debian's chromium, headless): it
# opens from the file alone, a folder opens, a search finds a name in a
# sub-folder with its path, and Japanese names come through. The page's own
# self-test (#selftest=PATH) opens PATH's folders, searches its last name
# and writes what it saw into the DOM, which --dump-dom prints.
# A second page holds more entries than one chunk of the page's data, and
# names whose case folds beyond ASCII; the search folds case per character
# (as the window's find does): "ſ" finds "s", but "i" does not find "İ".
# A third page holds the values the text can show that a browser's numbers
# and clock cannot (sizes past 2^53, times past year 9999 or before year 1,
# a zone whose offset is not whole minutes): its cells must be the text's.
# A search's hits give the paths on disk, extensions and all; a hit clicked
# keeps the search and shows the hit in the tree; 展開 and 折りたたみ open and
# close every folder; the top has the listing's totals. A page of links
# shows their targets and a folder listed before. A root over the file
# limit is said above the tree; the date to the second and in ISO 8601
# shows as the text has it. With folder totals the folders' cells hold
# them, and the size column's head sorts by size. A catalogue of three roots
# (folders and a saved listing) shows each with its label, date and totals,
# searches them all, and links the names to the files with --file-links only.
# Usage: check-html-page.sh RAMULET_PRINT
set -uo pipefail
print=$1
browser=$(command -v chromium || command -v chromium-browser) || { echo "chromium is not installed"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/tree/資料/2024" "$dir/tree/empty"
touch "$dir/tree/資料/2024/請求書 1.pdf" "$dir/tree/資料/見積もり.xlsx" "$dir/tree/top<script>.txt"
"$print" --format=html --sort=name --counts --size=short --date --keep-extensions -o "$dir/page.html" "$dir/tree" || exit 1
# The page's self-test result for PAGE opened with #selftest=FRAGMENT.
# Each run has a profile of its own: a browser still closing down holds its
# profile, and a second one started on it would hand the page to the first.
selftest() {
  local dom profile
  profile=$(mktemp -d "$dir/profile.XXXXXX")
  dom=$(timeout 120 "$browser" --headless --no-sandbox --disable-gpu --user-data-dir="$profile" \
        --dump-dom "file://$1#selftest=$2" 2>"$dir/browser.err")
  local code=$?
  grep -o '<pre id="selftest">.*</pre>' <<<"$dom" | sed -e 's/<[^>]*>//g' -e 's/&lt;/</g' -e 's/&gt;/>/g' -e 's/&amp;/\&/g'
  if ! grep -q '<pre id="selftest">' <<<"$dom"; then
    { echo "the browser (exit status $code) gave no self-test result for $1#selftest=$2;"
      echo "the end of its DOM: ${dom: -600}"
      echo "the end of its standard error:"; tail -n 15 "$dir/browser.err"; } >&2
  fi
}
result=$(selftest "$dir/page.html" "%E8%B3%87%E6%96%99/2024/%E8%AB%8B%E6%B1%82%E6%9B%B8")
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
# The top shows the listing's totals, as its summary line says them.
check '"info":"フォルダー 3、ファイル 3、合計 0 B"'

# A hit clicked with every folder closed: the search and its list stay, the
# folders above it open, and its row is marked. 折りたたみ leaves the root's
# entries, 展開 shows all.
result=$(selftest "$dir/page.html" "%E8%B3%87%E6%96%99/2024/%E8%AB%8B%E6%B1%82%E6%9B%B8&click")
[ -n "$result" ] || { echo "no self-test result in the page's DOM (click)"; exit 1; }
echo "$result"
check '"clicked":{"query":"請求書","hitRows":1,"hitsShown":true,"marked":"請求書 1.pdf","rows":["top<script>.txt","empty/","資料/","見積もり.xlsx","2024/","請求書 1.pdf"]}'
check '"collapsed":3'
check '"expanded":6'

# A comparison's page (--compare --format=html): the tree of changes, each
# coloured by its sign, the folder above a change unchanged, its search, and
# the totals at the top.
mkdir -p "$dir/cmp/a"
echo abc > "$dir/cmp/a/x.txt"
touch "$dir/cmp/gone"
"$print" --format=json --size --date -o "$dir/old.json" "$dir/cmp" || exit 1
echo abcde > "$dir/cmp/a/x.txt"
rm "$dir/cmp/gone"
mkdir "$dir/cmp/new"
"$print" --compare --format=html -o "$dir/changes.html" "$dir/old.json"
[ $? -eq 1 ] || { echo "--compare found no change"; exit 1; }
result=$(selftest "$dir/changes.html" "a/x.txt")
[ -n "$result" ] || { echo "no self-test result in the comparison's page"; exit 1; }
echo "$result"
check '"rows":["- gone","a/","~ x.txt  4 → 6  '
check '"classes":["r rem","r d","r chg","r d add"]'
check "\"hits\":[\"$dir/cmp/a/x.txt\"]"
check '"info":"追加 1、削除 1、変更 1"'

mkdir -p "$dir/big/many" "$dir/big/z"
(cd "$dir/big/many" && touch f{0000..4999}.dat)
touch "$dir/big/z/İstanbul.txt" "$dir/big/z/last.txt" "$dir/big/z/Straße.txt"
"$print" --format=html --sort=name -o "$dir/big.html" "$dir/big" || exit 1
result=$(selftest "$dir/big.html" "many/f4999")
[ -n "$result" ] || { echo "no self-test result in the second page's DOM"; exit 1; }
echo "${result:0:300}…"
check '"entries":5005'
check '"opened":true'
check '"rows":["many/","f0000","f0001",'
check "\"hits\":[\"$dir/big/many/f4999.dat\"]"
result=$(selftest "$dir/big.html" "z/%C4%B0STANBUL&also=%C5%BFTRA%C3%9FE&also=%C5%BFTRASSE&also=istanbul")
check '"rows":["many/","z/","İstanbul","last","Straße"]'
check "\"hits\":[\"$dir/big/z/İstanbul.txt\"]"
check "\"also\":[[\"$dir/big/z/Straße.txt\"],[],[]]"

# Links with --links=once: a link's row shows its target, and a folder
# listed before says where its first row is.
mkdir -p "$dir/links/a"
touch "$dir/links/a/x.txt"
ln -s a "$dir/links/b"
ln -s a/x.txt "$dir/links/fl"
"$print" --format=html --sort=name --links=once -o "$dir/links.html" "$dir/links" || exit 1
result=$(selftest "$dir/links.html" "a/x")
[ -n "$result" ] || { echo "no self-test result in the links page's DOM"; exit 1; }
echo "$result"
check "\"cells\":[\"fl|-> a/x.txt\",\"a/\",\"x\",\"b/|-> a|→ 既出: $dir/links/a\"]"

# A root over the file limit: the page says so above the (empty) tree.
"$print" --format=html --file-limit=2 -o "$dir/crowded.html" "$dir/tree" || exit 1
result=$(selftest "$dir/crowded.html" "x")
[ -n "$result" ] || { echo "no self-test result in the crowded page's DOM"; exit 1; }
echo "$result"
check "\"notice\":\"$dir/tree: …（3 件、省略）\""

# Folder totals (--du): a folder's size cell holds its total, as the text's
# does, and a click on the size column's head orders each folder's rows by
# size, biggest first.
mkdir -p "$dir/du/big" "$dir/du/small"
head -c 100000 /dev/zero > "$dir/du/big/b.bin"
head -c 10 /dev/zero > "$dir/du/small/a.bin"
: > "$dir/du/zero.txt"
"$print" --format=html --du --sort=name -o "$dir/du.html" "$dir/du" || exit 1
bigTotal=$(( 100000 + $(stat -c %s "$dir/du/big") ))
smallTotal=$(( 10 + $(stat -c %s "$dir/du/small") ))
result=$(selftest "$dir/du.html" "big/b")
[ -n "$result" ] || { echo "no self-test result in the totals page's DOM"; exit 1; }
echo "$result"
check "\"cells\":[\"zero|0\",\"big/|$bigTotal\",\"b|100000\",\"small/|$smallTotal\"]"
result=$(selftest "$dir/du.html" "big/b&bysize")
[ -n "$result" ] || { echo "no self-test result in the totals page's DOM (by size)"; exit 1; }
echo "$result"
check '"rows":["big/","b","small/","zero"]'

# A catalogue: three roots in one page, the first by its path, the second
# labelled, the third labelled and read from a saved JSON listing whose
# folder is gone (the listing's own date kept). Each root is a top-level
# row with its label, its listing's date and totals; a search finds a name
# in each and names its root. Without --file-links no name is a link; with
# it each is, relative to the page, percent-encoded.
mkdir -p "$dir/cat/one/sub dir" "$dir/cat/two" "$dir/cat/three/資料"
touch "$dir/cat/one/report #1.txt" "$dir/cat/one/sub dir/x" "$dir/cat/two/report 100% ?.txt" \
      "$dir/cat/three/資料/report 日本.txt"
"$print" --format=json -o "$dir/cat/three.json" "$dir/cat/three" || exit 1
sed -i 's/"listed_at":"[^"]*"/"listed_at":"2020-02-03T04:05:06+09:00"/' "$dir/cat/three.json"
rm -r "$dir/cat/three"
roots=("$dir/cat/one" --label=Second "$dir/cat/two" --label=Third "$dir/cat/three.json")
for links in "" --file-links; do
  "$print" --format=html --sort=name --keep-extensions $links -o "$dir/cat/catalogue.html" "${roots[@]}" || exit 1
  result=$(selftest "$dir/cat/catalogue.html" "Third/%E8%B3%87%E6%96%99/report")
  [ -n "$result" ] || { echo "no self-test result in the catalogue's DOM ($links)"; exit 1; }
  echo "$result"
  check '"opened":true'
  check "\"rows\":[\"$dir/cat/one\",\"report #1.txt\",\"sub dir/\",\"Second\",\"report 100% ?.txt\",\"Third\",\"資料/\",\"report 日本.txt\"]"
  check "\"cells\":[\"$dir/cat/one|一覧の作成: 20"
  check " — フォルダー 1、ファイル 2\",\"report #1.txt\",\"sub dir/\",\"Second|一覧の作成: 20"
  check " — フォルダー 0、ファイル 1\",\"report 100% ?.txt\",\"Third|一覧の作成: 2020-02-03 04:05:06+09:00 — フォルダー 1、ファイル 1\","
  check '"info":"ルート 3 件、フォルダー 2、ファイル 4"'
  check "\"hits\":[\"$dir/cat/one/report #1.txt\",\"$dir/cat/two/report 100% ?.txt\",\"$dir/cat/three/資料/report 日本.txt\"]"
  check "\"hitRoots\":[\"$dir/cat/one\",\"Second\",\"Third\"]"
  if [ -z "$links" ]; then
    grep -qF '"links"' <<<"$result" && { echo "links in a page made without --file-links"; status=1; }
  else
    check '"links":["one/","one/report%20%231.txt","one/sub%20dir/","two/","two/report%20100%25%20%3F.txt","three/","three/%E8%B3%87%E6%96%99/","three/%E8%B3%87%E6%96%99/report%20%E6%97%A5%E6%9C%AC.txt"]'
    check '"linkNote":"名前はファイルへのリンクです。'
  fi
done
# A page of one root with --file-links elsewhere than its root's top
# folder: whole file:// URLs.
"$print" --format=html --sort=name --keep-extensions --file-links -o /dev/shm/ramulet-links-$$.html "$dir/cat/two" || exit 1
result=$(selftest /dev/shm/ramulet-links-$$.html "x")
rm -f /dev/shm/ramulet-links-$$.html
echo "$result"
check "\"links\":[\"file://$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1]))' "$dir/cat/two")/report%20100%25%20%3F.txt\"]"

# Sparse files need a file system that takes 2^63 - 1 bytes and 64-bit
# times: tmpfs does (ext4 stops at 16 TiB and year 2446).
edge=$(mktemp -d /dev/shm/ramulet-page.XXXXXX 2>/dev/null) || { echo "no /dev/shm: the third page is left out"; exit $status; }
trap 'rm -rf "$dir" "$edge"' EXIT
if ! truncate -s 9223372036854775807 "$edge/huge.bin" || ! truncate -s 9007199254740993 "$edge/odd.dat" \
   || ! touch -d @99999999999999 "$edge/beyond.txt"; then
  echo "this /dev/shm takes no such size or time: the third page is left out"
  exit $status
fi
touch -d @253402300799 "$edge/far.txt"        # 9999-12-31 23:59:59 UTC
touch -d @-62135596800 "$edge/first.txt"      # 0001-01-01 00:00:00 UTC, year 0 in Monrovia
touch -d @-18619170 "$edge/monrovia.txt"      # 1969, Monrovia at -0:44:30
touch -d @1704164645 "$edge/zlater.txt" "$edge/huge.bin" "$edge/odd.dat" "$edge/new"$'\n'"line.txt"
for size in bytes short; do
  TZ=Africa/Monrovia "$print" --format=html --sort=name --size=$size --date -o "$dir/edge.html" "$edge" || exit 1
  # The text's cells, "name|size|date" per line below the root.
  want=$(TZ=Africa/Monrovia "$print" --sort=name --size=$size --date "$edge" | tail -n +2 \
         | sed -e 's/^\t//' -e 's/\t/|/g' | paste -sd '\t' | sed -e 's/\t/","/g')
  # The browser in another zone: the page must not depend on it.
  result=$(TZ=Asia/Tokyo selftest "$dir/edge.html" "huge&also=line")
  [ -n "$result" ] || { echo "no self-test result in the third page's DOM ($size)"; exit 1; }
  echo "$result"
  check "\"cells\":[\"$want\"]"
  check "\"hits\":[\"$edge/huge.bin\"]"
  check "\"also\":[[\"$edge/new\\nline.txt\"]]"
done
# The date's other forms, the text's own in any zone (the offset of
# -0:44:30 included).
for style in second iso; do
  TZ=Africa/Monrovia "$print" --format=html --sort=name --size --date --time-style=$style -o "$dir/edge.html" "$edge" || exit 1
  want=$(TZ=Africa/Monrovia "$print" --sort=name --size --date --time-style=$style "$edge" | tail -n +2 \
         | sed -e 's/^\t//' -e 's/\t/|/g' | paste -sd '\t' | sed -e 's/\t/","/g')
  result=$(TZ=Asia/Tokyo selftest "$dir/edge.html" "huge")
  [ -n "$result" ] || { echo "no self-test result in the third page's DOM ($style)"; exit 1; }
  echo "$result"
  check "\"cells\":[\"$want\"]"
  # Every size and date cell wide enough for its form (whole bytes up to
  # 19 digits, an offset with seconds).
  check '"clipped":0'
done
exit $status
