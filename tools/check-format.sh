#!/bin/sh
# Fails when a line of C++ under src/, bench/ or fuzz/ changed since BASE is
# not formatted as .clang-format says. Lines nobody touched are left as they
# are, so that the style spreads with the changes, not in one sweeping diff.
# BASE defaults to the commit that brought .clang-format in; the working tree
# counts too (uncommitted changes are checked).
# Usage: tools/check-format.sh [BASE]
set -eu
cd "$(dirname "$0")/.."

base=${1:-}
if [ -z "$base" ]; then
  base=$(git log --diff-filter=A --format=%H -- .clang-format 2>/dev/null | tail -n 1) || base=""
fi
if [ -z "$base" ] || ! git rev-parse -q --verify "$base^{commit}" >/dev/null 2>&1; then
  echo "check-format: no base commit to compare with (a shallow clone?); skipped" >&2
  exit 0
fi

diff=$(git clang-format --diff --extensions cpp,h "$base" -- src bench fuzz 2>&1 || true)
case "$diff" in
  "" | "no modified files to format" | "clang-format did not modify any files")
    echo "check-format: changed lines since $(git rev-parse --short "$base") are formatted"
    exit 0 ;;
esac
printf '%s\n' "$diff" >&2
echo "check-format: the lines above are not formatted; run: git clang-format $(git rev-parse --short "$base")" >&2
exit 1
