#!/bin/sh
# Writes the table of levels in README.md again from the checker's own
# figures: `tarvix-levels check --no-write --markdown`, put between the
# README's two table markers. Run from the repository's root after building:
#   tools/levels/readme_table.sh [CHECKER [CHECK OPTIONS...]]
# CHECKER defaults to build/default/tools/levels/tarvix-levels; options after
# it go to the check, e.g. `--jobs 3` on a machine shared with other builds
# (the check uses every core by default; the table is the same for any N).
set -eu
checker=${1:-build/default/tools/levels/tarvix-levels}
[ $# -gt 0 ] && shift
readme=README.md
begin='<!-- levels table: written by tools/levels/readme_table.sh -->'
end='<!-- end of levels table -->'
grep -qxF "$begin" "$readme" && grep -qxF "$end" "$readme" || { echo "$readme lacks the table markers" >&2; exit 1; }
table=$(mktemp)
out=$(mktemp)
trap 'rm -f "$table" "$out"' EXIT
"$checker" check --no-write --markdown "$@" > "$table" || { echo "the checker failed: the table is left as it was" >&2; exit 1; }
awk -v begin="$begin" -v end="$end" -v table="$table" '
  $0 == begin { print; while ((getline line < table) > 0) print line; skip = 1; next }
  $0 == end { skip = 0 }
  !skip { print }
' "$readme" > "$out"
cat "$out" > "$readme"
