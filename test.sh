#!/usr/bin/env bash
# Installs what the build and the tests need, builds, starts the real components (X server,
# sound server) and runs every test with CTest, and each fuzzer of outside bytes for a short
# while. Then the same sources built with address and undefined-behaviour checks (build-asan/)
# run every test again, and built with thread checks (build-tsan/) run the tests that start
# threads or play sound: a sanitizer report fails its test. Builds are incremental; the two
# sanitizer builds go on at low priority while the tests before them run, which mostly wait on
# sound and windows. Exits with failure when any build or run failed.
# Left out: the soak test and ten minutes of random actions (label long), run them with
#   tests/harness.sh build/harness ctest --test-dir build -L long --output-on-failure
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh test
jobs=$(nproc)
started=$SECONDS

# A sanitizer report ends the test at once with a failure. Leaks of libraries we do not own are
# suppressed by name in tests/lsan_suppressions.txt. mpv's probe of OpenGL for the movie window
# loads Mesa's software driver and unloads it again, leaving leaks in a module that no longer
# has a name; the sanitizer runs offer it no OpenGL vendor, so the probe falls back to plain X11
# at once, as it does under Xvfb anyway.
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan_suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
no_opengl=(env __EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent __GLX_VENDOR_LIBRARY_NAME=none)

failed=()
say() { echo "==== $* ($(((SECONDS - started) / 60)) min in)"; }
run() {  # run NAME COMMAND...: goes on after a failure, so that every result is seen
  local name=$1; shift
  say "$name"
  "$@" || failed+=("$name")
}

# The tests play sound and click windows: they run one at a time on one display and sink.
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DORLINA_STRICT=ON
fi
say "release build"
cmake --build build -j"$jobs"

# Sanitizer builds at -O1 (quick to build, close to the release code, readable stacks), of the
# programs their runs need only. ASan runs all but the long, fuzz and install tests; TSan the
# thread and sound tests of the program's parts (not the whole player under a window manager).
asan_select=(-LE 'long|fuzz|install')
tsan_select=(-L 'thread|sound' -LE 'gui|binary')
mapfile -t asan_targets < <(tools/ctest_targets.py build "${asan_select[@]}")
mapfile -t tsan_targets < <(tools/ctest_targets.py build "${tsan_select[@]}")
sanitizer_build() {  # sanitizer_build DIR SANITIZER TARGETS...
  local dir=$1 sanitizer=$2; shift 2
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" -DORLINA_STRICT=ON -DORLINA_SANITIZE="$sanitizer" -DCMAKE_BUILD_TYPE=Debug \
      "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" "-DCMAKE_C_FLAGS_DEBUG=-g -O1"
  fi
  cmake --build "$dir" -j"$jobs" --target "$@"
}
mkdir -p build/logs
nice -n 19 bash -c "$(declare -f sanitizer_build); sanitizer_build build-asan address ${asan_targets[*]}" \
  >build/logs/asan-build.log 2>&1 &
asan_build=$!

run "tests" tests/harness.sh build/harness ctest --test-dir build --output-on-failure --timeout 300 -LE 'long|fuzz'
# The fuzzers need neither X nor sound and run two at a time.
run "fuzzers" ctest --test-dir build --output-on-failure --timeout 300 -L fuzz -j2

waited_build() {  # waited_build PID NAME LOG: the build's result, its log's end on failure
  say "waiting for the $2 build"
  if wait "$1"; then return 0; fi
  tail -40 "$3"
  echo "the $2 build failed: see $3"
  failed+=("$2 build")
  return 1
}
if waited_build $asan_build "address sanitizer" build/logs/asan-build.log; then
  nice -n 19 bash -c "$(declare -f sanitizer_build); sanitizer_build build-tsan thread ${tsan_targets[*]}" \
    >build/logs/tsan-build.log 2>&1 &
  tsan_build=$!
  run "address sanitizer" "${no_opengl[@]}" tests/harness.sh build-asan/harness \
    ctest --test-dir build-asan --output-on-failure --timeout 300 "${asan_select[@]}"
else
  sanitizer_build build-tsan thread "${tsan_targets[@]}" >build/logs/tsan-build.log 2>&1 &
  tsan_build=$!
fi
if waited_build $tsan_build "thread sanitizer" build/logs/tsan-build.log; then
  run "thread sanitizer" tests/harness.sh build-tsan/harness \
    ctest --test-dir build-tsan --output-on-failure --timeout 300 "${tsan_select[@]}"
fi

say "done"
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all passed"
