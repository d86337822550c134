#!/usr/bin/env bash
# The Windows build: kvmaint.exe cross-built with mingw-w64, its suite run once under Wine (the
# windows preset's workflow). Every test of the native suite (the default preset's build, which
# CI makes first) must be registered there unless tests/posix-only.txt leaves it out: by its
# file, its name or a pattern of it. The program must need no DLL but Windows' own; then the ZIP
# package is made, its contents checked and the program unpacked from it run.
set -euo pipefail
cd "$(dirname "$0")/.."

test_names() {  # the tests ctest knows in a build folder, one a line, sorted
  ctest --test-dir "$1" -N | sed -n 's/^ *Test *#[0-9]*: //p' | sed 's/  # GetParam.*//' | LC_ALL=C sort
}

left_out() {  # whether tests/posix-only.txt leaves out the test: its file, name or a pattern
  local name=$1 entry suite test file
  # [Instantiation/]Suite.Test[/Parameter]
  suite=${name%%.*}
  suite=${suite##*/}
  test=${name#*.}
  test=${test%%/*}
  while read -r entry _; do
    [[ -z $entry || $entry == \#* ]] && continue
    if [[ $entry == *.cpp ]]; then
      file=tests/$entry
      [[ -f $file ]] && tr -s '\n' ' ' <"$file" | grep -qE "TEST(_F|_P)?\($suite, *$test\)" && return 0
    else
      # shellcheck disable=SC2053
      [[ $name == $entry ]] && return 0
    fi
  done <tests/posix-only.txt
  return 1
}

[[ -f build/CTestTestfile.cmake ]] || cmake --workflow --preset test
cmake --preset windows >/dev/null
cmake --build --preset windows
failed=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# A test that fails is run once more: now and then Wine fails to start a program at all (its
# error 1359, about once in a few hundred starts here), which is Wine's, not the tool's. The
# native suites, which run in random order three times over, get no second chance.
if ! ctest --preset windows --repeat until-pass:2 | tee "$log"; then
  failed=1
fi

native=$(test_names build)
windows=$(test_names build-windows)
missing=0
while read -r name; do
  if [[ -n $name ]] && ! left_out "$name"; then
    echo "windows: $name is missing from this build and not left out by tests/posix-only.txt"
    failed=1
  fi
  [[ -n $name ]] && missing=$((missing + 1))
done < <(LC_ALL=C comm -23 <(echo "$native") <(echo "$windows"))
total=$(echo "$windows" | grep -c .)
skipped=$(grep -c '\*\*\*Skipped' "$log" || true)
echo "windows: $total tests, $skipped skipped; $missing of the native suite's left out by tests/posix-only.txt"

echo "== kvmaint.exe needs no DLL that Windows does not bring"
# Windows' own DLLs, which every Windows has in its system folder; anything else (libstdc++,
# libgcc, libwinpthread) would have to lie beside the program.
system_dlls="advapi32.dll kernel32.dll msvcrt.dll ntdll.dll rstrtmgr.dll shell32.dll user32.dll"
while read -r dll; do
  if [[ " $system_dlls " != *" ${dll,,} "* ]]; then
    echo "windows: kvmaint.exe needs $dll, which Windows does not bring"
    failed=1
  fi
done < <(x86_64-w64-mingw32-objdump -p build-windows/kvmaint.exe | sed -n 's/^\tDLL Name: //p')

echo "== the Windows ZIP package"
(cd build-windows && cpack >/dev/null)
zip=build-windows/kvmaint-$(sed -n 's/^project(kvmaint VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)-windows-x64.zip
expected="kvmaint.exe LICENSE.txt README.txt kvmaint.txt"
got=$(unzip -Z1 "$zip" | sed -n 's|^kvmaint-[^/]*-windows-x64/||p' | grep . | LC_ALL=C sort | tr '\n' ' ')
if [[ $got != "$(echo "$expected" | tr ' ' '\n' | LC_ALL=C sort | tr '\n' ' ')" ]]; then
  echo "windows: $zip holds: $got; expected: $expected"
  failed=1
fi
# Every text of the package has CR LF line ends, no lone LF.
for text in README.txt LICENSE.txt kvmaint.txt; do
  lines=$(unzip -p "$zip" "*/$text" | tr -cd '\n' | wc -c)
  ended=$(unzip -p "$zip" "*/$text" | grep -c $'\r$' || true)
  if [[ $lines -eq 0 || $lines -ne $ended ]]; then
    echo "windows: $text in $zip has $lines lines, $ended of them ending in CR LF"
    failed=1
  fi
done
# The program unpacked from the package runs (under Wine) and tells its version.
unpacked=$(mktemp -d "${TMPDIR:-/tmp}/kvmaint-windows-zip.XXXXXX")
trap 'rm -f "$log"; rm -rf "$unpacked"' EXIT
unzip -q "$zip" -d "$unpacked"
version=$(cmake/toolchains/wine-run.sh "$PWD/build-windows/wine" "$unpacked"/*/kvmaint.exe --version) || true
if [[ $version != "kvmaint $(sed -n 's/^project(kvmaint VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" ]]; then
  echo "windows: kvmaint.exe from $zip says \"$version\" to --version"
  failed=1
fi
exit "$failed"
