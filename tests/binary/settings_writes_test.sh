#!/usr/bin/env bash
# The real player's settings writes while the song volume slider is dragged and while the window
# is moved, on a disk where every flush takes 300 ms: at most one write a pass, the file holding
# the last values once the pass has ended, and the loop keeping its pace throughout.
# Usage (inside tests/harness.sh): settings_writes_test.sh PLAYER XTOOL SLOW_FSYNC_LIBRARY
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/binplayback_lib.sh"
source "$(dirname "$0")/binsettings_lib.sh"
setup_test "$1" "$2"
SLOW_FSYNC=$(realpath -e "$3") || die "no library $3"
# A sanitizer build wants its runtime first among the preloaded libraries.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

# Every write in the trace has a pass of its own: a pass begins with its event, or ends its idle
# part with the position query, before the write at its end.
one_write_a_pass() {
    since_mark | awk '/^settings written$/ { if (w) bad = 1; w = 1 } /^event |^device status MP3_1 position/ { w = 0 }
        END { exit bad }'
}
position_queries() { since_mark | grep -c '^device status MP3_1 position' || true; }

music="$WORK/music"
mkdir -p "$music"
make_song "$music/long.mp3" 440 40
write_settings 50 0 "$music/"
LD_PRELOAD="$SLOW_FSYNC" start_player "$music/long.mp3"
check "the song plays" wait_trace "device play MP3_1 -> 0" 3
grep -qF "$SLOW_FSYNC" "/proc/$PLAYER_PID/maps" || die "the slow flush is not in the player"
sleep 0.5

# --- A drag of the song volume slider down from its top, 30 steps of 2 pixels in 1.2 s: it ends
# near the bottom, far below the stored 50, whichever of its last motions the loop sees.
mark_trace
xdotool mousemove --window "$WID" 410 42 mousedown 1
for i in $(seq 1 30); do
    xdotool mousemove --window "$WID" 410 $((42 + 2 * i))
    sleep 0.04
done
xdotool mouseup 1
# The loop has caught up within a second: nothing of the drag is left to handle after that.
sleep 1
drag_events=$(since_mark | grep -c '^event 13100 4 ' || true)
writes=$(since_mark | grep -c '^settings written$' || true)
MARK_DRAG=$MARK
mark_trace
sleep 1
check "the drag is handled within a second of its end ($drag_events slider events; $(since_mark | grep -c '^event 13100 4 ') more after)" \
    test "$(since_mark | grep -c '^event 13100 4 ' || true)" -eq 0
check "the loop keeps its pace after the drag ($(position_queries) position queries in 1 s)" test "$(position_queries)" -ge 5
MARK=$MARK_DRAG
check "the drag was handled as slider events ($drag_events)" test "$drag_events" -ge 5
check "the drag wrote the settings at most once a pass ($writes writes)" one_write_a_pass
volume=$(grep '^text 13 Volume:' "$TRACE" | tail -1 | sed 's/.*Volume://')
check "the drag ends at a lower volume ($volume)" test "${volume:-100}" -lt 50
check "the file holds the last volume, $volume" wait_settings "$(record_hex "$volume" 0 400 440 "$music/")" 0

# --- The window moved 20 times, every 50 ms: each pass that sees it elsewhere saves it.
mark_trace
for i in $(seq 1 20); do
    xdotool windowmove "$WID" $((300 + 5 * i)) $((200 + 3 * i))
    sleep 0.05
done
queries=$(position_queries)
sleep 0.5
check "the loop keeps its pace while the window moves ($queries position queries in about 1.5 s)" test "$queries" -ge 8
check "the moves wrote the settings at most once a pass" one_write_a_pass
check "the moves wrote the settings ($(since_mark | grep -c '^settings written$') writes)" \
    test "$(since_mark | grep -c '^settings written$')" -ge 2
check "the file holds the last place, 400,260" wait_settings "$(record_hex "$volume" 0 400 260 "$music/")" 1

# --- At the end the last record is on the disk, and nothing is written that no save asked for.
mark_trace
"$XTOOL" close "$WID"
wait_exit "$PLAYER_PID" 5 >/dev/null
check "the player ends with 0 (got $EXIT_CODE)" test "$EXIT_CODE" = 0
check "the end writes nothing new" test "$(since_mark | grep -c '^settings written$')" -eq 0
check "the file keeps the last record" wait_settings "$(record_hex "$volume" 0 400 260 "$music/")" 0
