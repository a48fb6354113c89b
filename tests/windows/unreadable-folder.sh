#!/bin/sh
# A folder that cannot be read, for the tests under wine: wine runs as root
# here and grants everything, so the refusal comes from slowfs (the FUSE
# mirror in tools/slowfs), which answers EACCES for a folder named "locked".
#   unreadable-folder.sh start SLOWFS DIR   mounts DIR/mount (DIR/source mirrored)
#   unreadable-folder.sh stop DIR           unmounts it and ends slowfs
set -eu
case "$1" in
start)
  slowfs=$2 dir=$3
  "$0" stop "$dir" 2>/dev/null || true
  rm -rf "$dir"
  mkdir -p "$dir/source/locked" "$dir/source/open" "$dir/mount"
  touch "$dir/source/f.txt" "$dir/source/locked/hidden.txt" "$dir/source/open/seen.txt"
  "$slowfs" --delay-ms 0 --fail locked=EACCES "$dir/source" "$dir/mount" >"$dir/slowfs.log" 2>&1 &
  echo $! >"$dir/slowfs.pid"
  for _ in $(seq 100); do
    [ -e "$dir/mount/open" ] && exit 0
    sleep 0.05
  done
  echo "slowfs did not mount: $(cat "$dir/slowfs.log")" >&2
  exit 1
  ;;
stop)
  dir=$2
  if [ -f "$dir/slowfs.pid" ]; then
    umount -l "$dir/mount" 2>/dev/null || fusermount3 -u -z "$dir/mount" 2>/dev/null || true
    kill "$(cat "$dir/slowfs.pid")" 2>/dev/null || true
    rm -f "$dir/slowfs.pid"
  fi
  ;;
esac
