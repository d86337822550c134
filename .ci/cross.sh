#!/usr/bin/env bash
# The Linux cross builds: arm64, armhf and s390x (big-endian), each built with Debian's cross
# compiler and its suite run once under qemu-user (through the presets' workflows). Each must
# register every test of the native suite (the default preset's build, which CI makes first),
# except those named in tests/native-only.txt, and may skip at most a quarter of its tests.
# Usage: cross.sh [PRESET...] (default: every Linux cross preset)
set -euo pipefail
cd "$(dirname "$0")/.."

presets=("$@")
[[ ${#presets[@]} -gt 0 ]] || presets=(linux-arm64 linux-armhf linux-s390x)

test_names() {  # the tests ctest knows in a build folder, one a line, sorted
  ctest --test-dir "$1" -N | sed -n 's/^ *Test *#[0-9]*: //p' | LC_ALL=C sort
}

native_only() {  # whether the test name matches a line of tests/native-only.txt
  local pattern
  while read -r pattern; do
    [[ -z $pattern || $pattern == \#* ]] && continue
    # shellcheck disable=SC2053
    [[ $1 == $pattern ]] && return 0
  done <tests/native-only.txt
  return 1
}

[[ -f build/CTestTestfile.cmake ]] || cmake --workflow --preset test
native=$(test_names build)
failed=0
for preset in "${presets[@]}"; do
  echo "== $preset"
  log=$(mktemp)
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  if ! ctest --preset "$preset" | tee "$log"; then
    failed=1
  fi
  cross=$(test_names "build-$preset")
  while read -r name; do
    if [[ -n $name ]] && ! native_only "$name"; then
      echo "$preset: $name is missing from this build and not named in tests/native-only.txt"
      failed=1
    fi
  done < <(LC_ALL=C comm -23 <(echo "$native") <(echo "$cross"))
  total=$(echo "$cross" | grep -c .)
  skipped=$(grep -c '\*\*\*Skipped' "$log" || true)
  echo "$preset: $total tests, $skipped skipped"
  if ((4 * skipped > total)); then
    echo "$preset: more than a quarter of the suite skipped"
    failed=1
  fi
  rm -f "$log"
done
exit "$failed"
