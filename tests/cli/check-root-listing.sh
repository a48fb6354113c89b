#!/usr/bin/env bash
# Listing / ends: pseudo file systems are not entered through a link and
# their own links are not followed, so /proc and /sys come out as find(1)
# lists them (at most twice its lines: processes come and go between the
# two runs), and the whole of / with --links=once (and, when asked, with
# the links followed) ends within the time limit. Each run is
# killed after 120 s, so a listing that does not end fails instead of
# holding CI. Prints the figures against find's.
# Usage: check-root-listing.sh RAMULET_PRINT
set -uo pipefail
print=$1
limit=120

# lines_of COMMAND...: its standard output's line count, or "killed".
lines_of() {
  local n status
  n=$(timeout -k 5 "$limit" "$@" 2>/dev/null | wc -l)
  status=${PIPESTATUS[0]}
  if [ "$status" -ge 124 ]; then echo killed; else echo "$n"; fi
}

status=0
for folder in /proc /sys; do
  [ -d "$folder" ] || { echo "no $folder here: skipped"; continue; }
  found=$(lines_of find "$folder")
  listed=$(lines_of "$print" "$folder")
  echo "$folder: find $found lines, ramulet-print $listed lines"
  if [ "$listed" = killed ] || [ "$found" = killed ]; then
    echo "$folder: not listed within ${limit} s" >&2; status=1
  elif [ "$listed" -gt $((2 * found)) ]; then
    echo "$folder: $listed lines is more than twice find's $found" >&2; status=1
  fi
done

# The whole of /, with --links=once: each folder is entered once, so the
# listing is about find's size (at most twice its lines, and at least half:
# all of / was listed) whatever links / holds. With the links followed (the
# default) only when asked (RAMULET_TEST_ROOT_LISTING=1): what / holds
# besides the system (build trees, wine prefixes whose links lead back into
# /root) decides its size and time then, not the program, and a shared CI
# machine could pass the limit without a fault.
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }
start=$(date +%s.%N)
found=$(lines_of find /)
end=$(date +%s.%N)
echo "/: find $found lines in $(seconds "$start" "$end") s"
modes=(once)
[ "${RAMULET_TEST_ROOT_LISTING:-0}" = 1 ] && modes+=(follow)
for mode in "${modes[@]}"; do
  start=$(date +%s.%N)
  listed=$(lines_of "$print" --links="$mode" /)
  end=$(date +%s.%N)
  echo "/: ramulet-print --links=$mode $listed lines in $(seconds "$start" "$end") s"
  if [ "$listed" = killed ]; then
    echo "/: ramulet-print --links=$mode did not end within ${limit} s" >&2; status=1
  elif [ "$found" != killed ] && [ "$listed" -lt $((found / 2)) ]; then
    echo "/: $listed lines is less than half of find's $found: not all of / was listed" >&2; status=1
  elif [ "$mode" = once ] && [ "$found" != killed ] && [ "$listed" -gt $((2 * found)) ]; then
    echo "/: $listed lines with --links=once is more than twice find's $found" >&2; status=1
  fi
done
[ "${RAMULET_TEST_ROOT_LISTING:-0}" = 1 ] || echo "/: --links=follow not listed (set RAMULET_TEST_ROOT_LISTING=1 to list it)"
exit $status
