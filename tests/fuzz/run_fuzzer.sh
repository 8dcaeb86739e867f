#!/usr/bin/env bash
# Builds one libFuzzer target with address and undefined-behaviour checks and runs it for a
# bounded time on its seed corpus. Fails when the fuzzer finds a crash, a leak or a sanitizer
# report, or when clang's fuzzer support is missing.
# Usage: tests/fuzz/run_fuzzer.sh NAME SECONDS SOURCE... [-lLIB...]
#   SOURCEs are relative to the repository root; arguments starting with "-" go to the compiler
#   and linker as they are (libraries such as -lFLAC). The seeds are in tests/fuzz/corpus/NAME/.
#   Output goes to $FUZZ_OUT_DIR/NAME (default ./fuzz/NAME): the binary, the grown corpus and
#   any crash input. CXX_FUZZ picks the compiler (default clang++-14, else clang++).
set -euo pipefail

if [ $# -lt 3 ]; then
  echo "usage: $0 NAME SECONDS SOURCE... [-lLIB...]" >&2
  exit 2
fi
name=$1 seconds=$2
shift 2
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(realpath -m "${FUZZ_OUT_DIR:-$PWD/fuzz}/$name")
mkdir -p "$out/corpus" "$out/artifacts"

cxx=${CXX_FUZZ:-}
if [ -z "$cxx" ]; then
  for c in clang++-14 clang++; do
    if command -v "$c" >/dev/null 2>&1; then cxx=$c; break; fi
  done
fi
if [ -z "$cxx" ]; then
  echo "run_fuzzer: clang++ (libFuzzer) is not installed" >&2
  exit 1
fi

sources=() flags=()
for s in "$@"; do
  case $s in
    -*) flags+=("$s") ;;
    *) sources+=("$root/$s") ;;
  esac
done
"$cxx" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" "${sources[@]}" "${flags[@]}" -o "$out/$name" || {
  echo "run_fuzzer: building $name with $cxx -fsanitize=fuzzer failed (is libclang-rt installed?)" >&2
  exit 1
}

seeds="$root/tests/fuzz/corpus/$name"
mkdir -p "$seeds"
# The grown corpus goes first: libFuzzer writes new inputs only into the first folder, so the
# seeds in the repository stay as they are.
"$out/$name" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$out/artifacts/" \
  "$out/corpus" "$seeds"
