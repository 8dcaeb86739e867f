#!/usr/bin/env bash
# Installs what the build and the tests need, builds, starts the real components (X server,
# sound server) and runs every test with CTest. Exits with the tests' result.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh test

if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DORLINA_STRICT=ON
fi
cmake --build build -j"$(nproc)"

# The tests play sound and click windows: they run one at a time on one display and sink.
tests/harness.sh build/harness ctest --test-dir build --output-on-failure --timeout 300
