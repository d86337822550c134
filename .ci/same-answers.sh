#!/usr/bin/env bash
# The same answers on every target: one scenario (LIST into a pipe, EXPORT of a player, IMPORT
# answered Y, DELETE answered Y, CHECK) run on the same game folder by the native build, by each
# Linux cross build under qemu-user and by the Windows build under Wine; every build must leave
# the same files and write the same bytes to the console as the native one (Windows' standard
# output is binary, so its CR LF compare as they are). Run after the builds (.ci/run builds them).
# Usage: same-answers.sh [PRESET...] (default: every cross preset)
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A emulator=(
  [linux-arm64]="qemu-aarch64 -L /usr/aarch64-linux-gnu"
  [linux-armhf]="qemu-arm -L /usr/arm-linux-gnueabihf"
  [linux-s390x]="qemu-s390x -L /usr/s390x-linux-gnu"
  [windows]="$PWD/cmake/toolchains/wine-run.sh $PWD/build-windows/wine"
)
presets=("$@")
[[ ${#presets[@]} -gt 0 ]] || presets=(linux-arm64 linux-armhf linux-s390x windows)

sample=$PWD/build/demo
[[ -f $sample/KARVELON.DAT ]] || { echo "same-answers: no sample folder in build/demo" >&2; exit 1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kvmaint-same-answers.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Runs the scenario with the tool started by the words "$@", in $scratch/game (the same path
# for every build), and keeps the folder and the console bytes in $scratch/result.$name.
scenario() {
  local name=$1 step=0
  shift
  rm -rf "$scratch/game"
  cp -R "$sample" "$scratch/game"
  local out=$scratch/result.$name
  mkdir -p "$out"
  run() {  # run INPUT ARGUMENT...: one step, its standard output into a pipe
    local input=$1 status=0
    shift
    step=$((step + 1))
    (cd "$scratch/game" && printf '%s' "$input" | "${tool[@]}" "$@" 2>"$out/$step.err" | cat >"$out/$step.out") ||
      status=$?
    echo "$status" >"$out/$step.status"
  }
  local tool=("$@")
  run "" list
  run "" export anna smith
  # Two values typed by hand, each to be read by the page's number rules.
  sed -i 's/|---\[7      \]- Must/|---[2.5E1  ]- Must/; s/|----\[260    \]----|/|----[-325.5 ]----|/' \
    "$scratch/game/EXPORT.TXT"
  run Y import
  run Y delete john smith
  run "" check
  mv "$scratch/game" "$out/folder"
}

scenario native "$PWD/build/kvmaint"
failed=0
for preset in "${presets[@]}"; do
  # shellcheck disable=SC2206
  words=(${emulator[$preset]})
  tool=$PWD/build-$preset/kvmaint
  [[ -f $tool.exe ]] && tool=$tool.exe
  scenario "$preset" "${words[@]}" "$tool"
  if diff -r "$scratch/result.native" "$scratch/result.$preset" >"$scratch/diff"; then
    echo "$preset: the same files and console bytes as the native build"
  else
    head -60 "$scratch/diff"
    echo "$preset: differs from the native build (above)"
    failed=1
  fi
done
# The scenario must have done its work: the import changed the two values, and the deletion
# took one record out and kept the former user file.
result=$scratch/result.native
if ! grep -q "DAY 01 DAILY SCORE Changes From 260 To -326" "$result/3.out" ||
  [[ $(($(stat -c %s "$result/folder/KARVELON.OLD") - $(stat -c %s "$result/folder/KARVELON.DAT"))) != 308 ]]; then
  echo "same-answers: the scenario did not do its work" >&2
  failed=1
fi
exit "$failed"
