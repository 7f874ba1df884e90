#!/bin/sh
# Whole-process time of one signed API call through the local sandbox, tarvo
# against curl sending the same request (same URL, signature and headers,
# same proxy and TLS), side by side in one hyperfine run.
#
#   bench/api/call_vs_curl.sh [TARVO [hyperfine options...]]
#
# TARVO defaults to build/tarvo (a Release build is what to measure); further
# options go to hyperfine (--export-json FILE, --runs N, ...). The goal:
# tarvo's mean at most 1.5 times curl's; hyperfine's summary gives the ratio.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
tarvo=$(cd "$(dirname "${1:-$root/build/tarvo}")" && pwd)/$(basename "${1:-$root/build/tarvo}")
[ $# -gt 0 ] && shift

work=$(mktemp -d "${TMPDIR:-/tmp}/tarvo-bench-api.XXXXXX")
sandbox_pid=
cleanup() {
  if [ -n "$sandbox_pid" ]; then kill "$sandbox_pid" 2>/dev/null || true; wait "$sandbox_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# The sandbox checks every signature; its log goes nowhere, so that a long
# run does not measure a growing file.
python3 "$root/tests/sandbox/sandbox.py" --ready-file "$work/ready" --log /dev/null \
  --idle-timeout 600 --max-seconds 3600 --strict-headers >"$work/sandbox.out" 2>&1 &
sandbox_pid=$!
tries=0
until [ -s "$work/ready" ]; do
  tries=$((tries + 1))
  if [ $tries -gt 600 ] || ! kill -0 "$sandbox_pid" 2>/dev/null; then
    echo "call_vs_curl: the sandbox did not start" >&2
    cat "$work/sandbox.out" >&2
    exit 1
  fi
  sleep 0.05
done
. "$work/ready"

# A throwaway profile: the user's own configuration is never read.
home="$work/home"
mkdir -p "$home/.tarvo"
cat >"$home/.tarvo/config.json" <<'JSON'
{"current": "default", "profiles": [{"name": "default", "region": "qb-north-1",
 "access_key_id": "QBTESTKEYID", "access_key_secret": "qbtestsecret",
 "language": "en", "protocol": "https"}], "meta_path": ""}
JSON
env_vars="HOME=$home USERPROFILE=$home http_proxy=$SANDBOX_PROXY https_proxy=$SANDBOX_PROXY SSL_CERT_FILE=$SANDBOX_CA"

# curl sends the request tarvo shows in a dry run: the signed URL (valid for
# the sandbox's 15 minutes of allowed clock skew) and the same headers.
target=$(env $env_vars "$tarvo" gux DescribeRegions --dryrun | sed -n 's/^GET \([^ ]*\) HTTP\/1.1\r$/\1/p')
if [ -z "$target" ]; then
  echo "call_vs_curl: no request line in tarvo's dry run" >&2
  exit 1
fi
url="https://gux.api.quenbry.example$target"
curl_cmd="curl -sS --fail-with-body -o /dev/null --proxy $SANDBOX_PROXY --cacert $SANDBOX_CA \
-H 'Accept: application/json' -H 'Accept-Encoding: gzip' -H 'Flow-Source: sdk-cli' '$url'"
tarvo_cmd="$tarvo gux DescribeRegions"

# Both must succeed once before they are timed.
env $env_vars $tarvo_cmd >/dev/null
eval "env $env_vars $curl_cmd"

# -N: no shell in between; both start through env with the same variables.
[ $# -gt 0 ] || set -- --min-runs 50
hyperfine --warmup 5 -N \
  "$@" \
  -n tarvo "env $env_vars $tarvo_cmd" \
  -n curl "env $env_vars $curl_cmd"
