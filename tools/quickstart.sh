#!/bin/sh
# Sets up a fresh machine, builds tarvo and shows it working: a real signed
# call to the local provider sandbox (tests/sandbox), made with a test profile
# in a temporary home, so the user's own configuration is never read or
# written. The sandbox stops when the call returns.
set -eu
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc 2>/dev/null || echo 2)"

# tarvo reads, and on a first run creates, ~/.tarvo: these two get a
# throwaway home too.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
in_temp_home() {
  env -u HOMEDRIVE -u HOMEPATH HOME="$home" USERPROFILE="$home" "$@"
}
in_temp_home ./build/tarvo version
in_temp_home ./build/tarvo --help
tests/sandbox/with_sandbox.py --temp-home -- ./build/tarvo gux DescribeRegions
