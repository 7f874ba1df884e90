#!/bin/sh
# Start-up cost of the paths a user waits on at every TAB and every help
# screen, side by side with a trivial C++ program, in one hyperfine run:
#
#   completion   COMP_LINE="tarvo gux Desc" COMP_POINT=14 tarvo
#   product help tarvo gux --help   (the largest product: 375 APIs listed)
#   version      tarvo version
#   dry run      a form POST with --dryrun (signed, not sent)
#   trivial      a hello-world in C++ (and one in C) built with the same
#                compiler and flags
#
#   bench/startup/run.sh [BUILD_DIR [hyperfine options...]]
#
# BUILD_DIR (default build-startup) is a Release build whose catalogue is the
# full-scale tree of tools/gen_catalogue.py; the script configures and builds
# it when it has no tarvo yet. Goals, against the trivial C++ program: completion
# and version at most 1 time, the product help 1.5, the dry run 2. hyperfine's summary gives the
# ratios; it runs the commands through sh and subtracts the shell's own start.
# Wall times are noisy on a busy machine: the script ends with the CPU time
# per run from `perf stat`, which waiting for the CPU does not inflate.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-startup}
[ $# -gt 0 ] && shift
case $build in /*) ;; *) build=$(pwd)/$build ;; esac

if [ ! -x "$build/tarvo" ]; then
  python3 "$root/tools/gen_catalogue.py" "$build/full-catalogue"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVO_BUILD_TESTS=OFF \
    -DTARVO_API_META_DIR="$build/full-catalogue"
  cmake --build "$build" --target tarvo
fi
tarvo=$build/tarvo

work=$(mktemp -d "${TMPDIR:-/tmp}/tarvo-bench-startup.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

# Same compiler and flags as the Release build.
cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
flags=$(sed -n 's/^CMAKE_CXX_FLAGS_RELEASE:[A-Z]*=//p' "$build/CMakeCache.txt")
# shellcheck disable=SC2086
"${cxx:-c++}" -std=c++20 $flags "$here/hello.cpp" -o "$work/hello"
cc=$(sed -n 's/^CMAKE_C_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
printf '#include <stdio.h>\nint main(void) { fputs("hello\\n", stdout); return 0; }\n' >"$work/hello.c"
# shellcheck disable=SC2086
"${cc:-cc}" $flags "$work/hello.c" -o "$work/hello-c"

# A throwaway English profile: the user's own configuration is never read.
home=$work/home
mkdir -p "$home/.tarvo"
cat >"$home/.tarvo/config.json" <<'JSON'
{"current": "default", "profiles": [{"name": "default", "region": "qb-north-1",
 "access_key_id": "bench", "access_key_secret": "bench", "language": "en", "protocol": "https"}],
 "meta_path": ""}
JSON
export HOME="$home"

# The commands must answer as expected, or the timing means nothing.
got=$(COMP_LINE="tarvo gux Desc" COMP_POINT=14 "$tarvo" | head -n 1)
case $got in Desc*) ;; *) echo "run.sh: completion gave '$got'; is $tarvo built over the full-scale catalogue?" >&2; exit 1 ;; esac
"$tarvo" gux --help >/dev/null
# A form POST of the catalogue: the first API of gux sent only by POST and
# not as JSON.
meta=$(sed -n 's/^TARVO_API_META_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")
post=$(python3 - "$meta/gux" <<'PY'
import glob, json, os, sys
for f in sorted(glob.glob(os.path.join(sys.argv[1], "*.json"))):
    api = json.load(open(f))
    if api["method"] == "POST" and api["contentType"] != "application/json" and not api["parameters"]:
        print(os.path.basename(f)[:-5])
        break
PY
)
"$tarvo" gux "$post" --dryrun >/dev/null

# Options given to the script replace the default number of runs.
[ $# -gt 0 ] || set -- --min-runs 200
hyperfine --warmup 20 "$@" \
  -n trivial-c "$work/hello-c" \
  -n trivial "$work/hello" \
  -n completion "COMP_LINE='tarvo gux Desc' COMP_POINT=14 $tarvo" \
  -n product-help "$tarvo gux --help" \
  -n version "$tarvo version" \
  -n dry-run "$tarvo gux $post --dryrun"

# CPU time (user + system) per run, which waiting for a busy CPU does not inflate.
if command -v perf >/dev/null 2>&1; then
  msec() { awk -F, '/task-clock/ {printf "%.2f ms", $1}'; }
  t1=$(perf stat -x, -e task-clock -r 200 "$work/hello" 2>&1 >/dev/null | msec)
  t2=$(COMP_LINE="tarvo gux Desc" COMP_POINT=14 perf stat -x, -e task-clock -r 200 "$tarvo" 2>&1 >/dev/null | msec)
  t3=$(perf stat -x, -e task-clock -r 200 "$tarvo" gux --help 2>&1 >/dev/null | msec)
  echo "CPU time per run: trivial $t1, completion $t2, product-help $t3"
fi
