#!/bin/sh
# Builds the tool and its tests as a Debian package build would (build type None, the flags of
# dpkg-buildflags with every hardening feature) and runs the suite on that build.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-hardening
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=None -DKVMAINT_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
