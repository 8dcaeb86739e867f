#!/usr/bin/env bash
# Installs the Debian packages the player needs that are missing. "build" covers building and
# running the player; "test" adds the real components the tests start (X server, sound server,
# media tools); "bench" adds the other players the benchmarks compare with. Installing needs root: a normal user runs this through sudo.
set -euo pipefail

build_packages=(cmake g++ make pkg-config libfltk1.3-dev libjpeg-dev libpng-dev zlib1g-dev
  libmpv-dev libflac-dev libogg-dev libmpg123-dev libsndfile1-dev libvorbis-dev libopusfile-dev libsoundtouch-dev libtag1-dev libpulse-dev libx11-dev libxi-dev libsystemd-dev fonts-liberation
  libgtest-dev libgmock-dev)
test_packages=(xvfb xdotool x11-utils pulseaudio pulseaudio-utils sox lame flac vorbis-tools ffmpeg
  imagemagick openbox dbus playerctl desktop-file-utils clang libclang-rt-14-dev mpv libbenchmark-dev procps
  python3-pil fonts-dejavu-core systemd x11-xserver-utils)

# The peers that bench/run measures against, which no test needs: Audacious for the gap at
# auto-next, Audacious and qmmp for start-up, idle and playing costs.
bench_packages=(audacious qmmp mpg123)
wanted=("${build_packages[@]}")
case "${1:-build}" in
  test) wanted+=("${test_packages[@]}") ;;
  bench) wanted+=("${test_packages[@]}" "${bench_packages[@]}") ;;
esac

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing Debian packages: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    echo "(not root: using sudo, which may ask for your password)"
    sudo_cmd=(sudo)
  else
    echo "error: installing packages needs root; run this as root or install sudo" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
