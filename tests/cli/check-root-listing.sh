#!/usr/bin/env bash
# Listing / ends: pseudo file systems are not entered through a link and
# their own links are not followed, so /proc and /sys come out as find(1)
# lists them (at most twice its lines: processes come and go between the
# two runs), and the whole of / (when asked) ends within the time limit. Each run is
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

# The whole of / only when asked (RAMULET_TEST_ROOT_LISTING=1): links to
# folders are still followed by default, so what / holds besides the
# system (build trees, wine prefixes whose links lead back into /root)
# decides its time, not the program; a shared CI machine could pass the
# limit without a fault.
if [ "${RAMULET_TEST_ROOT_LISTING:-0}" != 1 ]; then
  echo "/: not listed (set RAMULET_TEST_ROOT_LISTING=1 to list it)"
  exit $status
fi
start=$(date +%s.%N)
found=$(lines_of find /)
middle=$(date +%s.%N)
listed=$(lines_of "$print" /)
end=$(date +%s.%N)
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }
echo "/: find $found lines in $(seconds "$start" "$middle") s, ramulet-print $listed lines in $(seconds "$middle" "$end") s"
if [ "$listed" = killed ]; then
  echo "/: ramulet-print did not end within ${limit} s" >&2; status=1
elif [ "$found" != killed ] && [ "$listed" -lt $((found / 2)) ]; then
  echo "/: $listed lines is less than half of find's $found: not all of / was listed" >&2; status=1
fi
exit $status
