#!/bin/sh
# Builds tarvo and runs the whole test suite twice: once on the release build,
# once under AddressSanitizer + UndefinedBehaviorSanitizer (LeakSanitizer on).
# The last line printed is ctest's summary of the sanitizer run.
set -eu
cd "$(dirname "$0")/.."

tools/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
werror=${TARVO_WERROR:-ON}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVO_WERROR="$werror" >/dev/null
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs")

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVO_SANITIZE=ON \
  -DTARVO_WERROR="$werror" >/dev/null
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
tools/fuzz-smoke.sh
# Tests labelled no-binary check data and Python tools only; the release run covered them.
(cd build-asan && ctest --output-on-failure -j "$jobs" -LE no-binary)
