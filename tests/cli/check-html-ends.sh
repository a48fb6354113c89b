#!/usr/bin/env bash
# How the page ends, in a real browser (Debian's chromium, headless): a
# listing whose root cannot be opened shows the reason above the tree; one
# with folders it could not open lists them with their reasons; one stopped
# by a signal while a share's read hangs (tools/slowfs) still opens and
# says 中止, and so does a catalogue stopped in its second root; with folder
# totals (--du) the folder held for its total is handed on at the stop, its
# total and the root's marked as lower bounds ("≥ "). The page's self-test
# (#selftest=...) writes what its status line
# and its notice say into the DOM, which --dump-dom prints.
# Usage: check-html-ends.sh RAMULET_PRINT SLOWFS
set -uo pipefail
print=$1
slowfs=$2
browser=$(command -v chromium || command -v chromium-browser) || { echo "chromium is not installed"; exit 77; }
dir=$(mktemp -d)
chmod 755 "$dir"
slowfs_pid=
cleanup() {
  if [ -n "$slowfs_pid" ]; then
    touch "$dir/release"
    fusermount3 -u -z "$dir/mnt" 2>/dev/null || umount -l "$dir/mnt" 2>/dev/null
    kill "$slowfs_pid" 2>/dev/null
    wait "$slowfs_pid" 2>/dev/null
  fi
  chmod -R u+rwx "$dir" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
# Root reads every folder: the listings of closed folders run as nobody.
as_user() {
  if [ "$(id -u)" = 0 ]; then setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; else "$@"; fi
}
selftest() {
  local dom profile
  profile=$(mktemp -d "$dir/profile.XXXXXX")
  dom=$(timeout 120 "$browser" --headless --no-sandbox --disable-gpu --user-data-dir="$profile" \
        --dump-dom "file://$1#selftest=none" 2>"$dir/browser.err")
  grep -o '<pre id="selftest">.*</pre>' <<<"$dom" | sed -e 's/<[^>]*>//g' -e 's/&lt;/</g' -e 's/&gt;/>/g' -e 's/&amp;/\&/g'
  grep -q '<pre id="selftest">' <<<"$dom" || { echo "no self-test result for $1; the end of its DOM: ${dom: -600}" >&2; }
}
status=0
check() { grep -qF -- "$2" <<<"$1" || { echo "missing: $2"; status=1; }; }

# A root that cannot be opened.
mkdir -p "$dir/locked/inside"
chmod 000 "$dir/locked"
as_user "$print" --format=html "$dir/locked" >"$dir/locked.html" 2>"$dir/locked.err"
code=$?
[ "$code" = 1 ] || { echo "an unreadable root gave status $code"; status=1; }
result=$(selftest "$dir/locked.html")
echo "$result"
check "$result" '"info":"失敗: アクセスが拒否されました"'
check "$result" "\"notice\":\"$dir/locked: アクセスが拒否されました\""
# The same root in a catalogue: one failed root, the others listed, status 1.
mkdir -p "$dir/fine"
touch "$dir/fine/f.txt"
as_user "$print" --format=html "$dir/fine" --label=Locked "$dir/locked" >"$dir/cat-locked.html" 2>"$dir/cat-locked.err"
code=$?
[ "$code" = 1 ] || { echo "a catalogue with an unreadable root gave status $code"; status=1; }
grep -qxF "ramulet: $dir/locked: アクセスが拒否されました" "$dir/cat-locked.err" || { echo "not on standard error: $(cat "$dir/cat-locked.err")"; status=1; }
result=$(selftest "$dir/cat-locked.html")
echo "$result"
check "$result" '"info":"ルート 2 件、フォルダー 0、ファイル 1"'
check "$result" "\"notice\":\"$dir/locked: アクセスが拒否されました\""
check "$result" ' — 失敗: アクセスが拒否されました"]'

# Folders that could not be opened, below a readable root.
mkdir -p "$dir/tree/closed/x" "$dir/tree/open"
touch "$dir/tree/open/f.txt"
ln -s .. "$dir/tree/open/up"
chmod 000 "$dir/tree/closed"
as_user "$print" --format=html --sort=name "$dir/tree" >"$dir/tree.html" 2>/dev/null
result=$(selftest "$dir/tree.html")
echo "$result"
check "$result" '"info":"フォルダー 3、ファイル 1"'
check "$result" "開けなかったフォルダー 2 件$dir/tree/closed: アクセスが拒否されました$dir/tree/open/up: ループのため開きません"

# A walk stopped while a share's read hangs.
mkdir -p "$dir/share/stuck" "$dir/mnt" "$dir/share/du/a/stuck"
touch "$dir/share/early.txt" "$dir/share/stuck/late.txt" "$dir/share/du/early.txt" "$dir/share/du/a/stuck/late.txt"
head -c 1000 /dev/zero > "$dir/share/du/a/f.txt"
"$slowfs" --delay-ms 0 --hold stuck --release-file "$dir/release" --stats-file "$dir/stats" -- "$dir/share" "$dir/mnt" >"$dir/slowfs.log" 2>&1 &
slowfs_pid=$!
for _ in $(seq 1 3000); do
  [ "$(stat -f -c %t "$dir/mnt" 2>/dev/null)" = 65735546 ] && break
  kill -0 "$slowfs_pid" 2>/dev/null || { echo "slowfs cannot mount here: $(cat "$dir/slowfs.log")"; exit 77; }
  sleep 0.01
done
[ "$(stat -f -c %t "$dir/mnt")" = 65735546 ] || { echo "slowfs did not mount"; exit 77; }
# In a shell without job control a background job ignores SIGINT: SIGTERM.
(trap - TERM; exec "$print" --format=html --sort=name --keep-extensions --exclude du "$dir/mnt" >"$dir/stopped.html") &
pid=$!
(trap - TERM; exec "$print" --format=html --du --sort=name --keep-extensions "$dir/mnt/du" >"$dir/stopped-du.html") &
du_pid=$!
for page in stopped stopped-du; do
  for _ in $(seq 1 2000); do grep -q 'ramulet.begin()' "$dir/$page.html" 2>/dev/null && break; sleep 0.01; done
done
# Both walks come to a read of a folder "stuck", which waits in the hold:
# the signal comes once both wait (slowfs counts them on SIGUSR2).
for _ in $(seq 1 1000); do
  kill -USR2 "$slowfs_pid"
  sleep 0.02
  held=$(awk '$1 == "held" { print $2 }' "$dir/stats" 2>/dev/null)
  [ "${held:-0}" -ge 2 ] && break
done
kill -TERM "$pid" "$du_pid"
# The main thread writes the page; the process ends once the held read is let go.
for p in "$pid" "$du_pid"; do
  for _ in $(seq 1 2000); do
    state=$(sed -e 's/.*) //' "/proc/$p/task/$p/stat" 2>/dev/null | cut -c1)
    [ -z "$state" ] || [ "$state" = Z ] && break
    sleep 0.01
  done
done
touch "$dir/release"
wait "$pid"
code=$?
[ "$code" = 143 ] || { echo "the stopped listing ended with status $code, not by SIGTERM"; status=1; }
wait "$du_pid"
code=$?
[ "$code" = 143 ] || { echo "the stopped listing with totals ended with status $code, not by SIGTERM"; status=1; }
result=$(selftest "$dir/stopped-du.html")
echo "$result"
check "$result" '"cells":["early.txt|0","a/|≥ '
check "$result" '"info":"中止: フォルダー 1、ファイル 2、合計 ≥ '
result=$(selftest "$dir/stopped.html")
echo "$result"
check "$result" '"entries":1'
check "$result" '"info":"中止: フォルダー 0、ファイル 1（一覧は最後まで作成されていません）"'

# A catalogue stopped in its second root, on standard output: the page
# opens with the roots it has (the third never begun), the stopped root's
# row and the top say 中止.
rm "$dir/release"
(trap - TERM; exec "$print" --format=html --sort=name --keep-extensions --exclude du "$dir/share" --label=Share "$dir/mnt" \
   "$dir/tree" >"$dir/catalogue.html") &
pid=$!
for _ in $(seq 1 2000); do
  [ "$(grep -o 'ramulet.begin()' "$dir/catalogue.html" 2>/dev/null | wc -l)" -ge 2 ] && break
  sleep 0.01
done
kill -TERM "$pid"
for _ in $(seq 1 2000); do
  state=$(sed -e 's/.*) //' "/proc/$pid/task/$pid/stat" 2>/dev/null | cut -c1)
  [ -z "$state" ] || [ "$state" = Z ] && break
  sleep 0.01
done
touch "$dir/release"
wait "$pid"
code=$?
[ "$code" = 143 ] || { echo "the stopped catalogue ended with status $code, not by SIGTERM"; status=1; }
result=$(selftest "$dir/catalogue.html")
echo "$result"
check "$result" '"info":"中止: ルート 2 件、フォルダー 1、ファイル 3（一覧は最後まで作成されていません）"'
check "$result" '"Share|一覧の作成: '
check "$result" ' — 中止: フォルダー 0、ファイル 1（一覧は最後まで作成されていません）"'
exit $status
