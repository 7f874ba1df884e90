#!/bin/sh
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehavior-
# Sanitizer) in build-fuzz and runs each for a few seconds over its seed
# corpus in fuzz/corpus/<name>/. New inputs go to a temporary directory, so
# the seeds in the tree stay as they are. A crash, leak, failed check or
# slow input fails the script; the input is kept as
# build-fuzz/fuzz/artifacts/<name>-crash-... for replay:
#   build-fuzz/fuzz/<name>_fuzz <artifact>
# TARVO_FUZZ_SECONDS (6) sets the time per target.
set -eu
cd "$(dirname "$0")/.."

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz-smoke: clang++ not installed (tools/install-deps.sh), skipped" >&2
  exit 0
fi

seconds=${TARVO_FUZZ_SECONDS:-6}
dir=${TARVO_FUZZ_BUILD_DIR:-build-fuzz}
jobs=$(nproc 2>/dev/null || echo 2)
targets="json args completion config ini catalogue reply body escape url jmespath"

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTARVO_BUILD_FUZZ=ON -DTARVO_BUILD_TESTS=OFF -DTARVO_WERROR="${TARVO_WERROR:-ON}" >/dev/null
cmake --build "$dir" -j "$jobs" --target tarvo_fuzzers

mkdir -p "$dir/fuzz/artifacts"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=""
for t in $targets; do
  mkdir "$scratch/$t"
  if "$dir/fuzz/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$dir/fuzz/artifacts/$t-" "$scratch/$t" "fuzz/corpus/$t" >"$scratch/$t.log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$scratch/$t.log")
    echo "fuzz-smoke: $t: $runs runs, no fault"
  else
    tail -n 40 "$scratch/$t.log" >&2
    echo "fuzz-smoke: $t: FAILED" >&2
    failed="$failed $t"
  fi
done
if [ -n "$failed" ]; then
  echo "fuzz-smoke: faults in:$failed" >&2
  exit 1
fi
