#!/usr/bin/env bash
# Brings the generated parts of README.md up to date from a finished build: the window picture
# (docs/images/main-window.png, taken for the manual) and the accuracy summary that
# bench/accuracy prints on images of known truth.
# Usage: scripts/update_readme.sh [--quick]   (BUILD_DIR selects the build tree, default build/)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
fail() { echo "update_readme: $*" >&2; exit 1; }

table="$BUILD_DIR/bench/accuracy_table"
picture="$BUILD_DIR/manual/pictures/lams-dots.png"
[ -x "$table" ] || fail "$table is missing: build first (scripts/setup.sh)"
[ -f "$picture" ] || fail "$picture is missing: build first (scripts/setup.sh)"

mkdir -p docs/images
cp "$picture" docs/images/main-window.png

out=$(mktemp)
trap 'rm -f "$out" "$out.readme"' EXIT
"$table" "$@" >"$out" || fail "the accuracy table failed"
summary=$(sed -n '/^Summary:/,$p' "$out")
[ -n "$summary" ] || fail "the accuracy table printed no summary"
head=$(head -3 "$out")

begin='<!-- accuracy table: made by scripts/update_readme.sh -->'
end='<!-- end of accuracy table -->'
grep -qF "$begin" README.md || fail "README.md lacks the line: $begin"
grep -qF "$end" README.md || fail "README.md lacks the line: $end"
awk -v begin="$begin" -v end="$end" -v body="$(printf '```\n%s\n\n%s\n```' "$head" "$summary")" '
  $0 == begin { print; print body; skip = 1; next }
  $0 == end { skip = 0 }
  !skip { print }' README.md >"$out.readme"
mv "$out.readme" README.md
echo "README.md updated"
