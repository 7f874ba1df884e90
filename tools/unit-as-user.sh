#!/bin/sh
# Runs the unit tests of a build directory once more as an unprivileged user
# (nobody, with a home that does not exist), so that a test needing root, or
# one writing outside its own temporary directory, fails here as it would on
# a developer's machine. As any other user than root it runs them as that
# user. Usage: tools/unit-as-user.sh [build-dir]
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}

if [ "$(id -u)" -eq 0 ]; then
  if ! command -v setpriv >/dev/null 2>&1; then
    echo "unit-as-user: setpriv is missing (util-linux)" >&2
    exit 1
  fi
  as_user="setpriv --reuid=65534 --regid=65534 --clear-groups --"
else
  as_user=""
fi

# A checkout the unprivileged user cannot reach (under /root, say) cannot
# be tested this way; say so rather than fail on the machine's layout.
if [ -n "$as_user" ] && ! $as_user test -r "$(pwd)/CMakeLists.txt"; then
  echo "unit-as-user: skipped, $(pwd) is not readable by user nobody" >&2
  exit 0
fi

# The test programs are run directly: ctest would write its logs into the
# build directory, which the unprivileged user cannot.
failed=""
count=0
for program in "$build"/tests/*_test; do
  [ -x "$program" ] || continue
  count=$((count + 1))
  # shellcheck disable=SC2086
  if ! $as_user env HOME=/nonexistent TMPDIR=/tmp "$program" --gtest_brief=1 >"${TMPDIR:-/tmp}/unit-as-user.log" 2>&1; then
    cat "${TMPDIR:-/tmp}/unit-as-user.log" >&2
    failed="$failed $(basename "$program")"
  fi
done
rm -f "${TMPDIR:-/tmp}/unit-as-user.log"

if [ "$count" -eq 0 ]; then
  echo "unit-as-user: no unit test programs under $build/tests" >&2
  exit 1
fi
if [ -n "$failed" ]; then
  echo "unit-as-user: failed as an unprivileged user:$failed" >&2
  exit 1
fi
echo "unit-as-user: $count unit test programs passed as user $(${as_user:-} id -un 2>/dev/null || echo nobody)"
