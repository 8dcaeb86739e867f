#!/usr/bin/env bash
# The real player under a window manager that refuses every move a client asks for: with
# CenterCheck set, centring asks for a move in every pass, and the loop keeps its pace of about
# a pass every 100 ms (each pass of a playing song asks the device for the position once).
# Usage (inside tests/harness.sh): wm_refusal_test.sh PLAYER XTOOL REFUSING_WM
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/binplayback_lib.sh"
setup_test "$1" "$2"
REFUSING_WM=$(realpath "$3")

stop_wm() {
    [ -n "${WM_PID:-}" ] || return 0
    kill "$WM_PID" 2>/dev/null
    wait "$WM_PID" 2>/dev/null
    WM_PID=
    # Later tests on this display must not take the mark left behind for a running manager.
    xprop -root -remove _NET_SUPPORTING_WM_CHECK 2>/dev/null
}
"$REFUSING_WM" >"$WORK/wm.log" 2>&1 &
WM_PID=$!
trap 'rc=$?; stop_wm; (exit $rc); teardown_test' EXIT
for _ in $(seq 50); do grep -q ready "$WORK/wm.log" && break; sleep 0.1; done
grep -q ready "$WORK/wm.log" || { cat "$WORK/wm.log"; die "the refusing window manager did not come up"; }

music="$WORK/music"
mkdir -p "$music"
make_song "$music/long.mp3" 440 30
write_settings 100 0 "$music/"
start_player "$music/long.mp3"
check "the song plays" wait_trace "device play MP3_1 -> 0" 3
before=$(geometry)

click 1 122
check "the advanced view opens" wait_trace "image 24 25" 2
click 250 190
check "CenterCheck reports its click" wait_trace "event 13100 49 0" 2
sleep 1

# Four seconds of passes: about 40 at the loop's pace. A pass that waits half a second for a
# move that never comes gives 7 or fewer.
mark_trace
sleep 4
queries=$(since_mark | grep -c '^device status MP3_1 position -> 0' || true)
moves=$(since_mark | grep -c '^window 0 resize ' || true)
echo "in 4 s: $queries position queries, $moves moves asked for"
check "centring asks for a move in every pass ($moves in 4 s)" test "$moves" -ge 20
check "the loop keeps its pace: $queries position queries in 4 s (at least 20)" test "$queries" -ge 20
check "the manager refused: the window is where it was ($(geometry | cut -d' ' -f1,2))" \
    test "$(geometry | cut -d' ' -f1,2)" = "$(cut -d' ' -f1,2 <<<"$before")"

# A click is still taken at once: Pause pauses.
mark_trace
click 65 131
check "Pause is handled while centring is refused" wait_line_since_mark "device pause MP3_1 -> 0" 1
