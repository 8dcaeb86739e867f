#!/usr/bin/env bash
# Runs every fuzz target of tests/fuzz/targets for a long time, at most two at a time and at the
# lowest priority, so that other work on the machine goes on. Each keeps its grown corpus and
# any crash input in OUT_DIR/NAME (the same layout as the test run, so a later run starts from
# what an earlier one found). Prints one line per target with its executions and findings, and
# fails when any target found something.
# Usage: tools/fuzz_long.sh [SECONDS (default 600)] [OUT_DIR (default build-fuzz)] [NAME...]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
out=$(realpath -m "${2:-$root/build-fuzz}")
shift $(($# > 2 ? 2 : $#))
mkdir -p "$out"

targets=()
while read -r name rest; do
  case $name in '' | '#'*) continue ;; esac
  if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then continue; fi
  targets+=("$name $rest")
done <"$root/tests/fuzz/targets"

run_one() {
  local name=$1; shift
  rm -rf "$out/$name/artifacts"
  FUZZ_OUT_DIR=$out nice -n 19 "$root/tests/fuzz/run_fuzzer.sh" "$name" "$seconds" "$@" >"$out/$name.log" 2>&1
  echo $? >"$out/$name.rc"
}

running=0
for t in "${targets[@]}"; do
  # shellcheck disable=SC2086
  run_one $t &
  running=$((running + 1))
  if [ "$running" -ge 2 ]; then wait -n; running=$((running - 1)); fi
done
wait

failed=0
printf '%-12s %14s %10s %8s %8s  %s\n' target executions exec/s corpus rss_mb result
for t in "${targets[@]}"; do
  name=${t%% *}
  log="$out/$name.log"
  stat() { sed -n "s/^stat::$1: *//p" "$log" | tail -1; }
  rc=$(cat "$out/$name.rc" 2>/dev/null || echo 1)
  findings=$(find "$out/$name/artifacts" -type f 2>/dev/null | wc -l)
  result=ok
  if [ "$rc" != 0 ] || [ "$findings" -gt 0 ]; then
    result="FAILED (exit $rc, $findings inputs in $out/$name/artifacts; see $log)"
    failed=1
  fi
  printf '%-12s %14s %10s %8s %8s  %s\n' "$name" "$(stat number_of_executed_units)" "$(stat average_exec_per_sec)" \
    "$(find "$out/$name/corpus" -type f 2>/dev/null | wc -l)" "$(stat peak_rss_mb)" "$result"
done
exit $failed
