#!/bin/sh
# Sets up a fresh machine, builds tarvo and shows it working.
set -eu
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)"

./build/tarvo version
./build/tarvo --help
