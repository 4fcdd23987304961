#!/usr/bin/env bash
# Installs, with apt-get, whatever the build and the tests need and this machine lacks.
# Safe to run again: a machine that has everything is left alone.
set -euo pipefail

packages=(
  cmake ninja-build g++ git
  googletest libgtest-dev
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 fonts-wine
  xvfb xauth x11-utils
  clang-format clang libclang-rt-dev
  imagemagick zip
  fuse3 python3-fusepy
  tini strace
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  if [[ $(id -u) -ne 0 ]]; then
    sudo=sudo
  else
    sudo=
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Process and thread numbers come round after pid_max of them. Wine's server sends SIGKILL to the
# number of a program that ended if it still finds it there half a second later, so a number that
# came round meanwhile kills someone else's process (see spisator_adopt_orphans in wine-env.sh).
# With systemd, Debian raises the limit to 4194304 as it boots; this machine's init does not, and
# at 32768 numbers here come round in minutes, at 4194304 in hours.
pid_max=$(cat /proc/sys/kernel/pid_max)
if ((pid_max < 4194304)); then
  if echo 4194304 2>/dev/null >/proc/sys/kernel/pid_max; then
    echo "setup: kernel.pid_max raised from $pid_max to 4194304"
  else
    echo "setup: kernel.pid_max is $pid_max and cannot be raised here (not root?)" >&2
  fi
fi
