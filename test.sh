#!/usr/bin/env bash
# Installs what the build and the tests need, builds, starts the real components (X server,
# sound server) and runs every test with CTest; runs each fuzzer of outside bytes for a short
# while. With --sanitizers it then also builds the same sources with address and
# undefined-behaviour checks (build-asan/) and with thread checks (build-tsan/) and runs the
# tests each is meant for there: a sanitizer report fails its test. Builds are incremental.
# Exits with failure when any run failed.
# Left out: the soak test (label long), run it with
#   tests/harness.sh build/harness ctest --test-dir build -L long --output-on-failure
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh test
jobs=$(nproc)
started=$SECONDS

# A sanitizer report ends the test at once with a failure; leaks of libraries we do not own are
# suppressed by name in tests/lsan_suppressions.txt.
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan_suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

build_tree() {  # build_tree DIR CMAKE_OPTIONS...
  local dir=$1; shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" -DORLINA_STRICT=ON "$@"
  fi
  cmake --build "$dir" -j"$jobs"
}

failed=()
run() {  # run NAME COMMAND...: runs on after a failure, so that every result is seen
  echo "==== $1 ($(((SECONDS - started) / 60)) min in)"
  local name=$1; shift
  "$@" || failed+=("$name")
}

# The tests play sound and click windows: they run one at a time on one display and sink.
# The fuzzers need neither and run two at a time.
build_tree build -DCMAKE_BUILD_TYPE=Release
run "tests" tests/harness.sh build/harness ctest --test-dir build --output-on-failure --timeout 300 -LE 'long|fuzz'
run "fuzzers" ctest --test-dir build --output-on-failure -L fuzz -j2

if [ "${1:-}" != "--sanitizers" ]; then
  echo "==== done in $(((SECONDS - started) / 60)) min"
  if [ ${#failed[@]} -gt 0 ]; then
    echo "FAILED: ${failed[*]}"
    exit 1
  fi
  echo "all passed"
  exit 0
fi

# Sanitizer builds at -O1: quick to build, close to the release code, readable stacks.
sanitized=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" "-DCMAKE_C_FLAGS_DEBUG=-g -O1")
build_tree build-asan "${sanitized[@]}" -DORLINA_SANITIZE=address
run "address sanitizer" tests/harness.sh build-asan/harness \
  ctest --test-dir build-asan --output-on-failure --timeout 300 -LE 'long|fuzz|install'
build_tree build-tsan "${sanitized[@]}" -DORLINA_SANITIZE=thread
run "thread sanitizer" tests/harness.sh build-tsan/harness \
  ctest --test-dir build-tsan --output-on-failure --timeout 300 -L 'thread|sound'

echo "==== done in $(((SECONDS - started) / 60)) min"
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all passed"
