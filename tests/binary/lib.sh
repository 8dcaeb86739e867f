# Helpers for the tests of the real player binary, sourced by tests/binary/*_test.sh.
# They run inside tests/harness.sh (Xvfb and PulseAudio are up). Each test calls
#   setup_test PLAYER XTOOL
# which makes a private work folder and settings folder, and stops every player it started
# when the test ends.
set -uo pipefail

failures=0
checks=0

setup_test() {
    PLAYER=$(realpath "$1")
    XTOOL=$(realpath "$2")
    [ -n "${DISPLAY:-}" ] || { echo "FAIL: no X display: run through tests/harness.sh"; exit 1; }
    pactl info >/dev/null 2>&1 || { echo "FAIL: no PulseAudio server: run through tests/harness.sh"; exit 1; }
    WORK=$(mktemp -d /tmp/orlina-bin.XXXXXX)
    export XDG_CONFIG_HOME="$WORK/config"
    mkdir -p "$XDG_CONFIG_HOME"
    PLAYER_PIDS=()
    trap teardown_test EXIT
}

teardown_test() {
    local rc=$?
    [ "$rc" -ne 0 ] && [ "$failures" -eq 0 ] && failures=1
    for pid in "${PLAYER_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${PLAYER_PIDS[@]}"; do wait "$pid" 2>/dev/null; done
    if [ -n "${SESSION_BUS_PID:-}" ]; then
        kill "$SESSION_BUS_PID" 2>/dev/null
        wait "$SESSION_BUS_PID" 2>/dev/null
    fi
    rm -rf "$WORK"
    # The X server of the test's own goes once its players are gone.
    if [ -n "${OWN_DISPLAY_PID:-}" ]; then
        kill "$OWN_DISPLAY_PID" 2>/dev/null
        wait "$OWN_DISPLAY_PID" 2>/dev/null
    fi
    echo "$checks checks, $failures failed"
    echo "$((checks - failures)) passed, $failures failed"
    [ "$failures" -eq 0 ] && exit 0
    exit 1
}

# A session bus of the test's own (the harness gives none), stopped with the test's players.
start_session_bus() {
    command -v dbus-daemon >/dev/null || die "dbus-daemon is missing (package dbus)"
    dbus-daemon --session --nofork --nopidfile --address="unix:path=$WORK/bus" >"$WORK/bus.log" 2>&1 &
    SESSION_BUS_PID=$!
    for _ in $(seq 100); do [ -S "$WORK/bus" ] && break; sleep 0.05; done
    [ -S "$WORK/bus" ] || { cat "$WORK/bus.log"; die "the test's session bus did not start"; }
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/bus"
}

die() {
    failures=$((failures + 1))
    echo "FAIL: $*"
    exit 1
}

check() {  # check DESCRIPTION COMMAND...
    local what=$1; shift
    checks=$((checks + 1))
    if "$@"; then
        echo "ok: $what"
    else
        failures=$((failures + 1))
        echo "FAIL: $what"
    fi
}

# Moves the test onto an X server of its own with a screen of SIZE (e.g. 2560x2048), for a test
# that needs a larger screen or changes the server's resources; stopped when the test ends.
start_own_display() {  # start_own_display SIZE
    Xvfb -displayfd 3 -noreset -screen 0 "${1}x24" -nolisten tcp 3>"$WORK/own-display" >"$WORK/own-xvfb.log" 2>&1 &
    OWN_DISPLAY_PID=$!
    local end=$((SECONDS + 10))
    while [ $SECONDS -le $end ] && ! [ -s "$WORK/own-display" ]; do sleep 0.05; done
    [ -s "$WORK/own-display" ] || { cat "$WORK/own-xvfb.log"; die "Xvfb for a screen of $1 did not start"; }
    export DISPLAY=":$(head -n1 "$WORK/own-display" | tr -d '[:space:]')"
    while [ $SECONDS -le $end ] && ! xdpyinfo >/dev/null 2>&1; do sleep 0.05; done
    xdpyinfo >/dev/null 2>&1 || die "the X server on $DISPLAY does not answer"
}

# Runs the rest of a test at display scale SCALE: for 2, the player gets ORLINA_SCALE=2 and an
# X server of its own whose screen is twice the harness's, so that the player's own pixels
# (and everything it places in them) stay as at scale 1 while the screen's pixels double.
SCALE=1
use_scale() {  # use_scale SCALE
    SCALE=$1
    [ "$SCALE" = 1 ] && return 0
    start_own_display "$((1280 * SCALE))x$((1024 * SCALE))"
    export ORLINA_SCALE=$SCALE
}

# The player's own pixels ("X Y ...") as pixels on the screen.
dev() { local v out=(); for v in $1; do out+=($((v * SCALE))); done; echo "${out[*]}"; }

# Starts the player with its trace in $WORK/trace-N.log; sets PLAYER_PID, TRACE and WID.
start_player() {
    local n=${#PLAYER_PIDS[@]}
    TRACE="$WORK/trace-$n.log"
    ORLINA_TRACE="$TRACE" "$PLAYER" "$@" >"$WORK/player-$n.out" 2>&1 &
    PLAYER_PID=$!
    PLAYER_PIDS+=("$PLAYER_PID")
    wait_trace "window 0 open" 10 || { cat "$WORK/player-$n.out"; die "the main window did not open"; }
    WID=$(grep -m1 "window 0 open" "$TRACE" | sed -n 's/.* xid=\(0x[0-9a-f]*\).*/\1/p')
    if [ -z "$WID" ] || [ "$WID" = 0x0 ]; then
        die "the trace names no X window for the main window"
    fi
    # Give the window a pass or two to be mapped and drawn.
    sleep 0.5
}

wait_trace() {  # wait_trace TEXT [SECONDS] [TRACEFILE]
    local text=$1 secs=${2:-5} file=${3:-$TRACE}
    local end=$((SECONDS + secs))
    while [ $SECONDS -le $end ]; do
        grep -qF -- "$text" "$file" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

trace_count() { grep -cF -- "$1" "${2:-$TRACE}" 2>/dev/null || true; }

# Waits for a player started by start_player to end, and sets EXIT_CODE (and prints it) to its
# exit code, or to "running" when it still runs after SECONDS. For the exit code call it
# directly and read EXIT_CODE: inside $(...) the subshell cannot collect the code of the test's
# own child (wait then fails with 127); "running" is right either way.
wait_exit() {  # wait_exit PID [SECONDS]
    local pid=$1 secs=${2:-5}
    local end=$((SECONDS + secs))
    EXIT_CODE=running
    while [ $SECONDS -le $end ]; do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid" 2>/dev/null
            EXIT_CODE=$?
            echo "$EXIT_CODE"
            return 0
        fi
        sleep 0.1
    done
    echo "$EXIT_CODE"
}

click() {  # click X Y [BUTTON] [WINDOW]: client coordinates of the window
    xdotool mousemove --window "${4:-$WID}" "$1" "$2" click "${3:-1}"
    sleep 0.3
}

# The outer geometry "X Y W H" of a window as the X server has it.
geometry() {
    [ -n "${1:-$WID}" ] || return 1
    xwininfo -id "${1:-$WID}" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}

# Records what the null sink (or the sink named) plays for SECONDS into FILE (16-bit stereo at
# 44.1 kHz).
record_sink() {  # record_sink SECONDS FILE [SINK]
    local secs=$1 file=$2 sink=${3:-nullsink}
    local bytes=$((secs * 44100 * 4))
    # parec learns from a broken pipe that head has all it needs, and says so: not worth showing.
    # A recording that came out short is the test's failure, never a silence.
    parec -d "$sink.monitor" --format=s16le --rate=44100 --channels=2 --raw --latency-msec=20 2>/dev/null \
        | head -c "$bytes" >"$file"
    [ "$(stat -c %s "$file")" -eq "$bytes" ] || die "recording the sink gave $(stat -c %s "$file") of $bytes bytes"
}

# The dominant frequency and the RMS amplitude of a recording. sox estimates the frequency of
# interleaved stereo samples 1/sqrt(2) too low, so the channels are mixed to one first.
tone_freq() { sox -t raw -r 44100 -e signed -b 16 -c 2 "$1" -n remix - stat 2>&1 | awk '/Rough/ {print int($3)}'; }
tone_rms() { sox -t raw -r 44100 -e signed -b 16 -c 2 "$1" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}'; }

near() {  # near VALUE TARGET TOLERANCE
    awk -v v="$1" -v t="$2" -v tol="$3" 'BEGIN { exit !(v != "" && v >= t - tol && v <= t + tol) }'
}

# A song with a tone of FREQ Hz, SECONDS long, and an ID3v1 title.
make_song() {  # make_song FILE FREQ SECONDS [TITLE]
    local file=$1 freq=$2 secs=$3 title=${4:-}
    sox -n -r 44100 -c 2 "$WORK/tone.wav" synth "$secs" sine "$freq" vol 0.5 2>/dev/null
    case "$file" in
        *.mp3) lame --quiet -b 192 --id3v1-only ${title:+--tt "$title"} "$WORK/tone.wav" "$file" ;;
        *.wav) cp "$WORK/tone.wav" "$file" ;;
        # oggenc and flac take up to 24-bit samples, and sox makes 32-bit ones.
        *.ogg) sox "$WORK/tone.wav" -b 16 "$WORK/tone16.wav" && oggenc -Q -o "$file" "$WORK/tone16.wav" ;;
        *.flac) sox "$WORK/tone.wav" -b 16 "$WORK/tone16.wav" && flac -s -f -o "$file" "$WORK/tone16.wav" 2>/dev/null ;;
        *.wma) ffmpeg -v error -y -i "$WORK/tone.wav" -c:a wmav2 -b:a 128k "$file" ;;
    esac
}

# The songs of a folder in the playlist's order.
listing_order() {  # listing_order FOLDER SUFFIX
    python3 - "$1" "$2" <<'PY'
# A file manager's order: letter case ignored, digit runs by value (a run sorts where a digit
# would), ties by bytes.
import os, re, sys
folder, suffix = sys.argv[1], sys.argv[2].lower().encode()
def key(name):
    tokens = [(0x30, int(t)) if t[:1].isdigit() else (t.lower()[0], 0) for t in re.findall(rb"[0-9]+|[^0-9]", name)]
    return (tokens, name)
names = [n for n in os.listdir(os.fsencode(folder)) if n.lower().endswith(suffix)]
for n in sorted(names, key=key):
    sys.stdout.buffer.write(n + b"\n")
PY
}

# Trace lines written from now on are the ones the next waits look at.
mark_trace() { MARK=$(wc -l <"$TRACE"); }

since_mark() { tail -n +"$((MARK + 1))" "$TRACE"; }

wait_since_mark() {  # wait_since_mark TEXT [SECONDS]: TEXT in a line written after the mark
    local text=$1 secs=${2:-5}
    local end=$((SECONDS + secs))
    while [ $SECONDS -le $end ]; do
        grep -qF -- "$text" < <(since_mark) && return 0
        sleep 0.1
    done
    return 1
}

count_since_mark() { since_mark | grep -cxF -- "$1" || true; }

# The whole line written after the mark, exactly (for commands that are prefixes of others).
wait_line_since_mark() {  # wait_line_since_mark LINE [SECONDS]
    local line=$1 secs=${2:-5}
    local end=$((SECONDS + secs))
    while [ $SECONDS -le $end ]; do
        grep -qxF -- "$line" < <(since_mark) && return 0
        sleep 0.1
    done
    return 1
}

# The sink plays a tone of FREQ Hz now (within 15 Hz), over a second.
hears_tone() {  # hears_tone FREQ WHAT
    record_sink 1 "$WORK/heard.raw"
    local f
    f=$(tone_freq "$WORK/heard.raw")
    check "$2: the sink plays $1 Hz (heard $f)" near "$f" "$1" 15
}

# Closes the player's main window by its close box and checks that it ends with status 0.
closes_cleanly() {  # closes_cleanly WHAT
    "$XTOOL" close "$WID"
    wait_exit "$PLAYER_PID" 10 >/dev/null
    check "$1: the player ends with 0 on its close box (got $EXIT_CODE)" test "$EXIT_CODE" = 0
}
