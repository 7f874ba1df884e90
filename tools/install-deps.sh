#!/bin/sh
# Installs, from Debian's packages, everything tarvo needs to build, test and
# benchmark. Safe to run again: apt-get skips what is already there.
set -eu

packages="
  g++ cmake ninja-build pkg-config python3 git
  libcurl4-openssl-dev libssl-dev nettle-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  openssl ca-certificates bash zsh tmux hyperfine strace jp
  clang libclang-rt-14-dev clang-format
  dpkg-dev file groff-base mandoc
  unicode-data
"

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -n "$missing" ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: missing packages:$missing (run as root)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  # shellcheck disable=SC2086
  apt-get install -y -q --no-install-recommends $missing
fi
