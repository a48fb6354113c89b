#!/usr/bin/env bash
# Renders each manual page as man(1) does (preconv for the UTF-8 text, the
# man macros, a UTF-8 terminal) with every groff warning on, and fails on
# any warning or on a page that renders to nothing.
# Usage: check-man-pages.sh PAGE...
set -uo pipefail
command -v groff >/dev/null || { echo "groff is missing (scripts/install-deps.sh installs groff-base)" >&2; exit 1; }
status=0
for page in "$@"; do
  warnings=$(groff -k -man -Tutf8 -ww -z "$page" 2>&1)
  if [ -n "$warnings" ]; then
    echo "$page: groff warns:" >&2
    echo "$warnings" >&2
    status=1
  fi
  rendered=$(groff -k -man -Tutf8 -P-cbou "$page" 2>/dev/null)
  for heading in NAME SYNOPSIS DESCRIPTION OPTIONS; do
    if ! grep -q "^$heading" <<<"$rendered"; then
      echo "$page: no $heading section in the rendered page" >&2
      status=1
    fi
  done
  # man -l, where man-db is there, as a reader would open the page.
  if command -v man >/dev/null; then
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    if [ -n "$warnings" ]; then
      echo "$page: man -l warns:" >&2
      echo "$warnings" >&2
      status=1
    fi
  fi
done
[ $status -eq 0 ] && echo "rendered without warnings: $*"
exit $status
