#!/usr/bin/env bash
# Runs a command with the real components the tests use: a private HOME and XDG_RUNTIME_DIR,
# an Xvfb display and a PulseAudio server with a null sink and a silent keep-alive stream.
# Everything it starts is stopped by its pid when the command ends, fails or is interrupted.
# Usage: tests/harness.sh WORKDIR COMMAND [ARGS...]
set -uo pipefail

work=$(realpath -m "$1"); shift
mkdir -p "$work"
run_dir=$(mktemp -d "$work/harness.XXXXXX")
export HOME="$run_dir/home"
export XDG_RUNTIME_DIR="$run_dir/runtime"
export XDG_CONFIG_HOME="$HOME/.config"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset PULSE_SERVER DBUS_SESSION_BUS_ADDRESS

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  if [ -n "${pulse_pid:-}" ]; then
    kill "$pulse_pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$pulse_pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pulse_pid" 2>/dev/null
  fi
  for pid in "${pids[@]}"; do
    for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
  done
  rm -rf "$run_dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# X: Xvfb picks a free display number itself (-displayfd), so runs started at the same moment
# never share one; -noreset keeps it from resetting when its last client leaves.
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$run_dir/display" >"$run_dir/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$run_dir/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$run_dir/display" | tr -d '[:space:]')"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
xdpyinfo >/dev/null 2>&1 || { echo "harness: Xvfb did not start" >&2; cat "$run_dir/xvfb.log" >&2; exit 1; }

# Sound: a PulseAudio server of our own with a null sink.
pulseaudio -n --daemonize=yes --exit-idle-time=-1 --system=no --disallow-exit \
  -L "module-null-sink sink_name=nullsink rate=44100" \
  -L "module-native-protocol-unix auth-anonymous=1" >"$run_dir/pulse.log" 2>&1
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
pactl info >/dev/null 2>&1 || { echo "harness: PulseAudio did not start" >&2; cat "$run_dir/pulse.log" >&2; exit 1; }
pulse_pid=$(cat "$XDG_RUNTIME_DIR/pulse/pid" 2>/dev/null)
pactl set-default-sink nullsink >/dev/null
# An idle null sink stalls new streams: keep a silent stream open for the whole run.
pacat --latency-msec=100 --raw /dev/zero >/dev/null 2>&1 &
pids+=($!)
sleep 2

export ORLINA_HARNESS=1
"$@"
