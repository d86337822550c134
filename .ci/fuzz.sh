#!/bin/sh
# Builds the libFuzzer targets with clang in build-fuzz and runs each for a bounded time on a
# copy of its committed seed corpus. Fails on any crash, sanitizer report, broken property,
# hang (over 10 s on one input) or runaway memory.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
seconds=${KVMAINT_FUZZ_SECONDS:-20}
targets="fuzz_page_reader fuzz_parse_number fuzz_dispatch fuzz_name_comparison"

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz.sh: clang++ is missing; install it with: apt-get install clang libclang-rt-14-dev" >&2
  exit 1
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DKVMAINT_FUZZ=ON -DKVMAINT_TESTS=OFF >/dev/null
# shellcheck disable=SC2086
cmake --build "$build" -j"$(nproc)" --target $targets

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
findings="$build/fuzz-findings"
status=0
for target in $targets; do
  # The run adds inputs to its corpus; the committed seeds stay as they are.
  cp -R "$root/fuzz/corpus/$target" "$scratch/$target"
  mkdir -p "$scratch/$target-findings"
  if "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$scratch/$target-findings/" "$scratch/$target" \
      >"$scratch/$target.log" 2>&1; then
    runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$scratch/$target.log" | tail -n 1)
    echo "fuzz.sh: $target: ${runs:-?} executions in ${seconds} s, no finding"
  else
    status=1
    mkdir -p "$findings"
    cp "$scratch/$target-findings/"* "$findings/" 2>/dev/null || true
    echo "fuzz.sh: $target FAILED; the input that did it is kept in $findings" >&2
    tail -n 60 "$scratch/$target.log" >&2
  fi
done
exit "$status"
