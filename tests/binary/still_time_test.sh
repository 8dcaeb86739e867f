#!/usr/bin/env bash
# A player with nothing to do sleeps: with its song paused it makes no pass of its loop for ten
# seconds (and its threads barely wake), and then answers at once, within 300 ms each, a media
# key, the media controls, a change of the speakers' volume, a move of its window, its close box
# and a newer instance's message.
# Usage (inside tests/harness.sh): still_time_test.sh PLAYER XTOOL
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/binplayback_lib.sh"
setup_test "$1" "$2"
start_session_bus
keep_sink_volume
pactl set-sink-volume @DEFAULT_SINK@ 100%

# The answer must come this soon after the cause, still time or not.
ANSWER_MS=300
NAME=org.mpris.MediaPlayer2.orlina
OBJ=/org/mpris/MediaPlayer2
PLAYER_IF=org.mpris.MediaPlayer2.Player

now_ms() { date +%s%3N; }

# Waits up to ANSWER_MS for LINE (a whole trace line, or a prefix with "prefix:") after the
# mark, and sets TOOK to the milliseconds it took from START.
answered() {  # answered START LINE
    local start=$1 line=$2 end=$(($1 + ANSWER_MS))
    while [ "$(now_ms)" -le "$end" ]; do
        if [ "${line#prefix:}" != "$line" ]; then
            since_mark | grep -qF -- "${line#prefix:}" && break
        else
            since_mark | grep -qxF -- "$line" && break
        fi
        sleep 0.01
    done
    TOOK=$(($(now_ms) - start))
    [ "$TOOK" -le "$ANSWER_MS" ]
}

# Waits up to ANSWER_MS for the process to end; sets TOOK.
ended() {  # ended START PID
    local start=$1 pid=$2 end=$(($1 + ANSWER_MS))
    while [ "$(now_ms)" -le "$end" ] && kill -0 "$pid" 2>/dev/null; do sleep 0.01; done
    TOOK=$(($(now_ms) - start))
    ! kill -0 "$pid" 2>/dev/null
}

# Runs a wait (answered or ended) and checks it, telling how long the answer took.
timed_check() {  # timed_check WHAT WAIT ARGS...
    local what=$1 ok=no; shift
    "$@" && ok=yes
    check "$what ($TOOK ms)" test "$ok" = yes
}

# The voluntary context switches of all the player's threads: how often it woke.
wakeups() {
    cat /proc/"$PLAYER_PID"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }'
}

# Lets the player stand still for SECONDS and checks that it slept meanwhile.
stands_still() {  # stands_still SECONDS WHAT
    sleep 1  # the passes that follow what came last
    mark_trace
    local before after passes
    before=$(wakeups)
    sleep "$1"
    after=$(wakeups)
    passes=$(since_mark | grep -c '^pass ' || true)
    check "$2: no pass of the loop in $1 s of still time ($passes)" test "$passes" -le 1
    check "$2: the player woke at most once a second ($((after - before)) times in $1 s)" \
        test "$((after - before))" -le "$1"
    mark_trace
}

music="$WORK/music"
mkdir -p "$music"
make_song "$music/a.mp3" 440 30
make_song "$music/b.mp3" 660 30
write_settings 100 0 "$music/"
start_player "$music/a.mp3"
check "the song plays" wait_trace "device play MP3_1 -> 0" 5
click 65 131
check "Pause pauses it" wait_trace "device pause MP3_1 -> 0" 2

stands_still 10 "paused"
start=$(now_ms)
xdotool key XF86AudioMute
timed_check "the mute key is answered at once" answered "$start" "prefix:device SetAudio MP3_1 volume to 0 -> 0"

stands_still 2 "muted"
start=$(now_ms)
busctl --user --timeout=2 call $NAME $OBJ $PLAYER_IF Play
timed_check "the media controls' Play is answered at once" answered "$start" "device play MP3_1 -> 0"
busctl --user --timeout=2 call $NAME $OBJ $PLAYER_IF Pause
check "and their Pause" wait_since_mark "device pause MP3_1 -> 0" 2

stands_still 2 "paused again"
start=$(now_ms)
pactl set-sink-volume @DEFAULT_SINK@ 40%
timed_check "the speakers' volume set outside shows at once" answered "$start" "text 14 40"

stands_still 2 "after the volume"
read -r x y _ < <(geometry)
start=$(now_ms)
xdotool windowmove "$WID" $((x + 37)) $((y + 23))
timed_check "a move of the window is saved at once" answered "$start" "settings written"

stands_still 2 "after the move"
start=$(now_ms)
"$XTOOL" close "$WID"
timed_check "the close box ends the player at once" ended "$start" "$PLAYER_PID"
wait "$PLAYER_PID" 2>/dev/null

# A newer instance's message, as a second start sends it, to a player without a song.
start_player
stands_still 10 "no song"
start=$(now_ms)
python3 - "$XDG_RUNTIME_DIR/orlina.instance" <<'PY'
import socket, sys
s = socket.socket(socket.AF_UNIX)
s.settimeout(2)
s.connect(sys.argv[1])
s.sendall(b"WM_ACTIVATEOLDINST_PB")
s.shutdown(socket.SHUT_WR)
try:
    s.recv(1)
except OSError:
    pass
PY
timed_check "a newer instance's message ends the player at once" ended "$start" "$PLAYER_PID"
