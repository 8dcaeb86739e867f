#!/usr/bin/env bash
# Makes a 3-minute 44.1 kHz stereo FLAC file and runs flac_load_bench on it.
# Usage: bench/flac_load_bench.sh [BUILD_DIR] [REPETITIONS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
reps=${2:-7}
cmake --build "$build" --target flac_load_bench -j2 >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Tones under noise compress about as well as ordinary music.
sox -V1 -n -r 44100 -b 16 -c 2 "$work/three_minutes.wav" synth 180 pinknoise synth 180 sine mix 330 vol 0.5
flac -s -o "$work/three_minutes.flac" "$work/three_minutes.wav"
rm "$work/three_minutes.wav"
"$build/flac_load_bench" "$work/three_minutes.flac" "$reps"
