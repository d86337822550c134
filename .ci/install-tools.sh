#!/bin/sh
# Installs what CI needs beyond a new machine of this project's kind (which has the compilers,
# CMake and GoogleTest): each tool only when it is missing, from Debian's packages.
set -eu

missing=""
want() {
  command -v "$1" >/dev/null 2>&1 || missing="$missing $2"
}
want cmake cmake
want g++ g++
want clang++ clang
want lintian lintian
want groff groff-base
want dpkg-buildflags dpkg-dev
want dh debhelper
# dpkg-buildpackage checks build-essential as a build dependency of every package.
dpkg-query -W -f='${Status}' build-essential 2>/dev/null | grep -q 'ok installed' ||
  missing="$missing build-essential"
want fakeroot fakeroot
want xz xz-utils
want git git
want python3 python3
want zsh zsh
want fish fish
[ -f /usr/share/bash-completion/bash_completion ] || missing="$missing bash-completion"
[ -f /usr/include/gtest/gtest.h ] || missing="$missing libgtest-dev libgmock-dev"
[ -f /usr/include/xxhash.h ] || missing="$missing libxxhash-dev"
want pkg-config pkg-config
# The Linux cross builds: Debian's cross compilers, qemu-user to run their tests, and
# GoogleTest's sources to build it for each target.
want aarch64-linux-gnu-g++ g++-aarch64-linux-gnu
want arm-linux-gnueabihf-g++ g++-arm-linux-gnueabihf
want s390x-linux-gnu-g++ g++-s390x-linux-gnu
want qemu-s390x qemu-user
[ -f /usr/src/googletest/CMakeLists.txt ] || missing="$missing googletest"
# The Windows build: mingw-w64's -posix compiler (std::thread), Wine to run its tests,
# unzip to look into its package, mingw-w64's objdump to see the DLLs the program needs.
want x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
[ -x /usr/lib/wine/wine64 ] || missing="$missing wine64"
want flock util-linux
want unzip unzip
want x86_64-w64-mingw32-objdump binutils-mingw-w64-x86-64

if [ -n "$missing" ]; then
  echo "== installing:$missing"
  if [ "$(id -u)" -ne 0 ]; then
    echo "install-tools: need root to install:$missing" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi
