#!/usr/bin/env bash
# Installs the missing Debian packages, builds the player (Release, in build/) and starts it,
# with FILE when one is given.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh build

if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
fi
cmake --build build -j"$(nproc)" --target orlina-player

if [ -z "${DISPLAY:-}" ]; then
  echo "orlina-player: no display (DISPLAY is not set): start it from a graphical session." >&2
  exit 1
fi
exec build/orlina-player "$@"
