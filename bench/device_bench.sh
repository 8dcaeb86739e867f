#!/usr/bin/env bash
# Plays a 192 kb/s MP3 for 20 s through our song device and through the mpv command line, one
# after the other in the same run, and prints CPU, peak resident memory and the time until the
# position advances, with our figure over mpv's as a ratio. Needs a sound server: run it as
#   tests/harness.sh build-x/harness bench/device_bench.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-20}
cmake --build "$build" --target device_bench_driver -j2 >/dev/null
command -v mpv >/dev/null || { echo "device_bench: the mpv command line is not installed" >&2; exit 1; }
pactl info >/dev/null 2>&1 || { echo "device_bench: no PulseAudio server answers" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Music-like: tones under noise, longer than the run so that both play the whole time.
sox -V1 -n -r 44100 -b 16 -c 2 "$work/song.wav" synth $((seconds + 10)) pinknoise synth $((seconds + 10)) sine mix 330 vol 0.5
lame --quiet -b 192 "$work/song.wav" "$work/song.mp3"
rm "$work/song.wav"

ours=$("$build/device_bench_driver" ours "$work/song.mp3" "$seconds")
peer=$("$build/device_bench_driver" mpv "$work/song.mp3" "$seconds")
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" <<<"$2"; }

printf '%-34s %12s %12s %8s\n' "$seconds s of a 192 kb/s MP3" "our device" "mpv CLI" "ratio"
row() {
  local label=$1 a=$2 b=$3
  printf '%-34s %12s %12s %8s\n' "$label" "$a" "$b" "$(awk -v a="$a" -v b="$b" 'BEGIN { printf (b > 0 ? "%.2f" : "-"), a / b }')"
}
cpu_ours=$(awk -v c="$(field cpu_s "$ours")" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * c / s }')
cpu_peer=$(awk -v c="$(field cpu_s "$peer")" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * c / s }')
row "CPU, % of one core" "$cpu_ours" "$cpu_peer"
row "peak resident memory, MB" "$(awk -v k="$(field max_rss_kb "$ours")" 'BEGIN { printf "%.1f", k / 1024 }')" \
  "$(awk -v k="$(field max_rss_kb "$peer")" 'BEGIN { printf "%.1f", k / 1024 }')"
row "start to advancing position, ms" "$(field startup_ms "$ours")" "$(field startup_ms "$peer")"
echo "(ours: from the open command; mpv: from its launch, which includes starting the process)"
