#!/usr/bin/env bash
# The option names each program's --help prints, its manual page's OPTIONS
# section and the README's option table must be the same, both ways: an
# option added to --help needs its manual page entry and its README row, and
# a name dropped from --help must go from both.
# Usage: check-option-names.sh RAMULET RAMULET_PRINT SOURCE_DIR
set -uo pipefail
ramulet=$1
print=$2
source=$3

# Option names in text: "-o", "--sort" (from "--sort=name|none"), each once.
names() {
  grep -oE '(^|[[:space:],`"(])--?[A-Za-z][A-Za-z0-9-]*' | sed -E 's/^[^-]+//' | sort -u
}

# The option lines of --help: those that start with blanks and a dash.
help_names() {
  "$1" --help | grep -E '^[[:space:]]+-' | names
}

# The .TP tags (the line after each .TP) of the page's OPTIONS section, with
# roff's "\-" read as "-".
man_names() {
  awk '/^\.SH/ { in_options = ($2 == "OPTIONS") }
       in_options && tag { print; tag = 0; next }
       in_options && /^\.TP/ { tag = 1 }' "$1" | sed 's/\\-/-/g' | names
}

# The first column of the README's option table, the one headed
# "| option | program | what it does |".
readme_names() {
  awk '/^\| option \| program \|/ { table = 1; next }
       table && !/^\|/ { exit }
       table { split($0, cell, "|"); print cell[2] }' "$1" | names
}

status=0
# compare WHAT_A NAMES_A WHAT_B NAMES_B: each name on one side and not the other.
compare() {
  local missing
  missing=$(comm -23 <(echo "$2") <(echo "$4") | grep .)
  [ -n "$missing" ] && { echo "$1 names $(echo $missing), missing from $3" >&2; status=1; }
  missing=$(comm -13 <(echo "$2") <(echo "$4") | grep .)
  [ -n "$missing" ] && { echo "$3 names $(echo $missing), which $1 does not (stale?)" >&2; status=1; }
}

print_help=$(help_names "$print")
ramulet_help=$(help_names "$ramulet")
print_man=$(man_names "$source/man/ramulet-print.1")
ramulet_man=$(man_names "$source/man/ramulet.1")
readme=$(readme_names "$source/README.md")

for list in print_help ramulet_help print_man ramulet_man readme; do
  [ -n "${!list}" ] || { echo "no option names found for $list: has its layout changed?" >&2; status=1; }
done
compare "ramulet-print --help" "$print_help" "man/ramulet-print.1 (a .TP tag under OPTIONS)" "$print_man"
compare "ramulet --help" "$ramulet_help" "man/ramulet.1 (a .TP tag under OPTIONS)" "$ramulet_man"
compare "ramulet --help and ramulet-print --help together" "$(sort -u <<<"$print_help"$'\n'"$ramulet_help")" \
        "the README's option table (its first column)" "$readme"
[ $status -eq 0 ] && echo "the same option names in --help, the manual pages and the README:" $readme
exit $status
