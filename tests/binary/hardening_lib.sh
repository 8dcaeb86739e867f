# Helpers of the fault and soak tests of the real binary, beyond lib.sh: servers of the test's
# own that it can kill, a settings folder that cannot be written, and the player's resources
# read from /proc. Sourced after lib.sh and setup_test.

HARDENING_PIDS=()
HARDENING_PULSE_PIDS=()

# Everything started here is stopped by its pid when the test ends, pass or fail.
hardening_cleanup() {
    local pid
    for pid in "${HARDENING_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${HARDENING_PULSE_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${HARDENING_PIDS[@]}" "${HARDENING_PULSE_PIDS[@]}"; do
        for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null
    done
}
trap 'rc=$?; hardening_cleanup; (exit $rc); teardown_test' EXIT

# A PulseAudio server with a null sink in the runtime folder RUNTIME, started as tests/harness.sh
# starts its own, with a silent keep-alive stream. Sets PULSE_PID.
start_private_pulse() {  # start_private_pulse RUNTIME
    local runtime=$1
    mkdir -p "$runtime"
    chmod 700 "$runtime"
    XDG_RUNTIME_DIR=$runtime pulseaudio -n --daemonize=yes --exit-idle-time=-1 --system=no --disallow-exit \
        -L "module-null-sink sink_name=nullsink rate=44100" \
        -L "module-native-protocol-unix auth-anonymous=1" >"$runtime/pulse.log" 2>&1
    for _ in $(seq 100); do XDG_RUNTIME_DIR=$runtime pactl info >/dev/null 2>&1 && break; sleep 0.05; done
    XDG_RUNTIME_DIR=$runtime pactl info >/dev/null 2>&1 || { cat "$runtime/pulse.log"; die "PulseAudio did not start in $runtime"; }
    PULSE_PID=$(cat "$runtime/pulse/pid")
    HARDENING_PULSE_PIDS+=("$PULSE_PID")
    XDG_RUNTIME_DIR=$runtime pactl set-default-sink nullsink >/dev/null
    # An idle null sink stalls new streams for a second or so.
    XDG_RUNTIME_DIR=$runtime pacat --latency-msec=100 --raw /dev/zero >/dev/null 2>&1 &
    HARDENING_PIDS+=($!)
    sleep 2
}

stop_pid() {  # stop_pid PID [SIGNAL]: and waits until it is gone
    kill -"${2:-TERM}" "$1" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
    return 1
}

# An X server of the test's own on the first free display from 150 on. Sets XVFB_PID and
# XVFB_DISPLAY.
start_private_xvfb() {
    local n=150
    while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$WORK/xvfb-$n.log" 2>&1 &
    XVFB_PID=$!
    HARDENING_PIDS+=("$XVFB_PID")
    XVFB_DISPLAY=":$n"
    for _ in $(seq 100); do DISPLAY=$XVFB_DISPLAY xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.05; done
    cat "$WORK/xvfb-$n.log"
    die "the test's own Xvfb did not start on $XVFB_DISPLAY"
}

# A settings file as an earlier run left it: song volume, auto-next, window position, folder.
write_settings_at() {  # write_settings_at VOLUME AUTONEXT X Y FOLDER
    mkdir -p "$XDG_CONFIG_HOME/DI3Vavadi"
    printf "\\x$(printf %02x "$1")\\x$(printf %02x "$2")\\x$(printf %02x $(($3 & 255)))\\x$(printf %02x $(($3 >> 8)))\\x$(printf %02x $(($4 & 255)))\\x$(printf %02x $(($4 >> 8)))%s" \
        "$5" >"$XDG_CONFIG_HOME/DI3Vavadi/DI3Vavadi.ini"
}

# A program that runs the player with FOLDER read-only. A normal user's player is simply denied
# writing; root may write anywhere, so for root the folder is mounted read-only in a mount
# namespace of the player's own.
readonly_player() {  # readonly_player FOLDER: prints the wrapper's path
    local folder=$1 wrapper="$WORK/readonly-player.sh"
    if [ "$(id -u)" -ne 0 ]; then
        chmod a-w "$folder" "$folder"/*
        printf '#!/bin/sh\nexec "%s" "$@"\n' "$PLAYER" >"$wrapper"
    else
        command -v unshare >/dev/null || die "a read-only folder for root needs unshare (util-linux)"
        unshare -m sh -c "mount --bind -o ro '$folder' '$folder' && ! touch '$folder/.probe' 2>/dev/null" ||
            die "cannot mount $folder read-only in a mount namespace (unshare -m, mount --bind -o ro)"
        printf '#!/bin/sh\nexec unshare -m sh -c '\''mount --bind -o ro "$0" "$0" && exec "$@"'\'' "%s" "%s" "$@"\n' \
            "$folder" "$PLAYER" >"$wrapper"
    fi
    chmod +x "$wrapper"
    echo "$wrapper"
}


# A song has started when its open and the play after it are in the trace.
song_started() {  # song_started NAME [SECONDS]
    wait_since_mark "device OPEN \"$1\" Type MPEGVIDEO ALIAS MP3_1 -> 0" "${2:-5}" &&
        wait_line_since_mark "device play MP3_1 -> 0" 2
}


rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
fd_count() { find "/proc/$1/fd" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l; }
# CPU time of a process so far, in clock ticks (user + system).
cpu_ticks() { awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }

# The share of one core a process used over SECONDS, in percent.
cpu_percent() {  # cpu_percent PID SECONDS
    local t0 t1 hz
    hz=$(getconf CLK_TCK)
    t0=$(cpu_ticks "$1")
    sleep "$2"
    t1=$(cpu_ticks "$1")
    awk -v a="$t0" -v b="$t1" -v s="$2" -v hz="$hz" 'BEGIN { printf "%.1f", 100 * (b - a) / hz / s }'
}

less_than() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a != "" && a + 0 < b + 0) }'; }
