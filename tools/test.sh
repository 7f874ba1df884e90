#!/bin/sh
# Builds tarvo and runs the whole test suite twice: once on the release build,
# once under AddressSanitizer + UndefinedBehaviorSanitizer (LeakSanitizer on).
# The last line printed is ctest's summary of the sanitizer run.
set -eu
cd "$(dirname "$0")/.."

tools/install-deps.sh

# C++ lines changed since the formatting rules came in follow them.
tools/check-format.sh

jobs=$(nproc 2>/dev/null || echo 2)
werror=${TARVO_WERROR:-ON}

# The configure, build and test presets of CMakePresets.json (build/ and
# build-asan/); warnings are errors unless TARVO_WERROR=OFF.
cmake --preset release -DTARVO_WERROR="$werror" >/dev/null
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs"
# The unit tests once more as an unprivileged user with no home.
tools/unit-as-user.sh build

cmake --preset asan -DTARVO_WERROR="$werror" >/dev/null
cmake --build --preset asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
tools/fuzz-smoke.sh
# Leaves out the tests labelled no-binary, which check data and Python tools
# only: the release run covered them.
ctest --preset asan -j "$jobs"
