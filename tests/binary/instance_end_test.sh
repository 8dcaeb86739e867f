#!/usr/bin/env bash
# The real player ending in order, and never running twice. A second start ends the first, which
# first waits for its A-B worker, then stops and closes its song, then lets go of the lock: it
# exits with 0 and no device command follows the close, also when its About box or a message box
# is open, and while its GTK file dialog runs GTK's own loop. A close by the window ends the same way.
# A running instance that cannot take the message (its queue full, or the process stopped)
# keeps its socket, and the new start gives up with a message instead of opening a window.
# Usage (inside tests/harness.sh): instance_end_test.sh PLAYER XTOOL
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/binplayback_lib.sh"
source "$(dirname "$0")/binflacmovie_lib.sh"
setup_test "$1" "$2"

SOCKET="$XDG_RUNTIME_DIR/orlina.instance"
music="$WORK/music"
mkdir -p "$music"
make_two_tone_song "$music/section.wav" 440 3 1500 5
write_settings 100 0 "$music/"

# A sanitizer's report in a player's output (the sanitizer builds end the process on one).
sanitizer_clean() { ! grep -qE 'ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|runtime error:' "$1"; }

# Opens the advanced view and switches A-B repeat on for a section of 0 to 2 s, which the worker
# thread sends again every two seconds.
start_section_repeat() {
    click 13 134
    wait_trace "window 0 resize" 2 || die "the advanced view did not open"
    for _ in 1 2 3 4 5 6; do
        mark_trace
        click 136 195
        wait_since_mark "event 13100 27 -1" 2 || die "RepeatBSpin's down arrow reported nothing"
    done
    mark_trace
    click 195 192
    wait_line_since_mark "device play MP3_1 from 0 to 2000 -> 0" 2 || die "Active did not send the section"
    # Let the worker send the section again a few times.
    local end=$((SECONDS + 8))
    while [ "$(count_since_mark "device play MP3_1 from 0 to 2000 -> 0")" -lt 3 ] && [ $SECONDS -lt $end ]; do
        sleep 0.2
    done
    check "the worker sends the section again (seen $(count_since_mark "device play MP3_1 from 0 to 2000 -> 0") times)" \
        test "$(count_since_mark "device play MP3_1 from 0 to 2000 -> 0")" -ge 3
}

# The device commands of a trace from the first stop of the end on: a stop, a close, nothing after.
check_ordered_end() {  # check_ordered_end TRACE WHAT
    local tail
    tail=$(grep '^device ' "$1" | tail -n 2 | cut -d' ' -f2,3 | tr '\n' ' ')
    check "$2: the song is stopped and then closed, and nothing is sent after ('$tail')" \
        test "$tail" = "stop MP3_1 close MP3_1 "
}

# --- A second start ends the first in order -----------------------------------------------------
start_player "$music/section.wav"
first=$PLAYER_PID
firstTrace=$TRACE
firstOut="$WORK/player-0.out"
check "the song plays" wait_trace "device play MP3_1 -> 0" 3
start_section_repeat
start_player "$music/section.wav"
wait_exit "$first" 10 >/dev/null
check "the first instance ended with exit code 0 (got $EXIT_CODE)" test "$EXIT_CODE" = 0
check_ordered_end "$firstTrace" "ended by a second start"
check "the first instance's run is sanitizer-clean" sanitizer_clean "$firstOut"

# --- A close by the window ends in order too -----------------------------------------------------
check "the second instance plays" wait_trace "device play MP3_1 -> 0" 3
start_section_repeat
"$XTOOL" close "$WID"
wait_exit "$PLAYER_PID" 10 >/dev/null
check "closing the window ends the player with 0 (got $EXIT_CODE)" test "$EXIT_CODE" = 0
check_ordered_end "$TRACE" "closed by its window"
check "the closed instance's run is sanitizer-clean" sanitizer_clean "$WORK/player-1.out"
check "the closed instance removed its socket" test ! -e "$SOCKET"

# --- A second start while the About box holds the loop ends the first in order too -------------
start_player "$music/section.wav"
held=$PLAYER_PID
heldTrace=$TRACE
heldOut="$WORK/player-$((${#PLAYER_PIDS[@]} - 1)).out"
check "the About box case: the song plays" wait_trace "device play MP3_1 -> 0" 3
click 13 104
wait_trace "window 1 open" 3 || die "the About box did not open"
start_player "$music/section.wav"
wait_exit "$held" 10 >/dev/null
check "an instance in its About box ends on a second start with 0 (got $EXIT_CODE)" test "$EXIT_CODE" = 0
check_ordered_end "$heldTrace" "ended by a second start in its About box"
check "that run is sanitizer-clean" sanitizer_clean "$heldOut"
"$XTOOL" close "$WID"
wait_exit "$PLAYER_PID" 10 >/dev/null
check "the newer instance closes with 0 (got $EXIT_CODE)" test "$EXIT_CODE" = 0

# --- A second start while a message box holds the loop: the box is closed, the end follows --------
# (A movie that cannot be loaded brings up the "Error" box while the song plays on.)
{ printf 'RIFF\x10\0\0\0AVI LIST'; yes 'no frames here' | head -c 4096; } >"$WORK/broken.avi"
start_player "$music/section.wav"
held=$PLAYER_PID
heldTrace=$TRACE
heldOut="$WORK/player-$((${#PLAYER_PIDS[@]} - 1)).out"
check "the message box case: the song plays" wait_trace "device play MP3_1 -> 0" 3
click 362 131
choose_file "Choose the movie to play" "$WORK/broken.avi" || die "the movie dialog did not show"
wait_window '^Error$' 10 >/dev/null || die "the message box did not show"
start_player "$music/section.wav"
wait_exit "$held" 10 >/dev/null
check "an instance showing a message box ends on a second start with 0 (got $EXIT_CODE)" test "$EXIT_CODE" = 0
check_ordered_end "$heldTrace" "ended by a second start in its message box"
check "that run is sanitizer-clean" sanitizer_clean "$heldOut"
"$XTOOL" close "$WID"
wait_exit "$PLAYER_PID" 10 >/dev/null
check "the newer instance closes with 0 (got $EXIT_CODE)" test "$EXIT_CODE" = 0

# --- A second start while the GTK file dialog holds the loop in GTK's own loop: the dialog is
# answered as cancelled, the end follows in order, and the newer instance comes up ------------------
start_player "$music/section.wav"
held=$PLAYER_PID
heldTrace=$TRACE
heldOut="$WORK/player-$((${#PLAYER_PIDS[@]} - 1)).out"
check "the file dialog case: the song plays" wait_trace "device play MP3_1 -> 0" 3
click 332 131
wait_window '^Choose File$' 10 >/dev/null || die "the load dialog did not show"
sleep 1  # the dialog idles in GTK's loop
start_player "$music/section.wav"
wait_exit "$held" 10 >/dev/null
check "an instance showing its file dialog ends on a second start with 0 (got $EXIT_CODE)" test "$EXIT_CODE" = 0
check_ordered_end "$heldTrace" "ended by a second start in its file dialog"
check "that run is sanitizer-clean" sanitizer_clean "$heldOut"
check "the newer instance plays" wait_trace "device play MP3_1 -> 0" 3
"$XTOOL" close "$WID"
wait_exit "$PLAYER_PID" 10 >/dev/null
check "the newer instance closes with 0 (got $EXIT_CODE)" test "$EXIT_CODE" = 0

# --- A live holder with a full queue is not replaced, and no second window opens ------------------
# A start that gives up must do so within its bounded wait; it is run directly (start_player
# waits for a window that must not come).
try_second_start() {  # try_second_start NAME: sets TRY_CODE, TRY_TRACE, TRY_OUT
    TRY_TRACE="$WORK/trace-$1.log"
    TRY_OUT="$WORK/player-$1.out"
    ORLINA_TRACE="$TRY_TRACE" timeout 30 "$PLAYER" "$music/section.wav" >"$TRY_OUT" 2>&1
    TRY_CODE=$?
}
check_gave_up() {  # check_gave_up WHAT
    check "$1: the new start gives up with exit code 1 (got $TRY_CODE)" test "$TRY_CODE" = 1
    check "$1: it says why" grep -q "another instance of the player is running" "$TRY_OUT"
    check "$1: it opened no window" bash -c "! grep -q 'window 0 open' '$TRY_TRACE' 2>/dev/null"
    check "$1: it played nothing" bash -c "! grep -q '^device ' '$TRY_TRACE' 2>/dev/null"
    check "$1: the holder's socket is still there, the same one" test "$(stat -c %i "$SOCKET" 2>/dev/null)" = "$inode"
    check "$1: the run is sanitizer-clean" sanitizer_clean "$TRY_OUT"
}

python3 - "$SOCKET" "$WORK/holder.ready" <<'PY' &
import os, socket, sys, time
path, ready = sys.argv[1], sys.argv[2]
holder = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
holder.bind(path)
holder.listen(0)
queued = []
while True:  # fill the queue until a connection is refused for want of room
    c = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    c.setblocking(False)
    try:
        c.connect(path)
    except BlockingIOError:
        break
    queued.append(c)
open(ready, "w").close()
time.sleep(120)
PY
holder=$!
for _ in $(seq 50); do [ -e "$WORK/holder.ready" ] && break; sleep 0.1; done
inode=$(stat -c %i "$SOCKET")
try_second_start full
check_gave_up "a holder with a full queue"
kill "$holder"; wait "$holder" 2>/dev/null
rm -f "$SOCKET"

# --- A stopped instance is not replaced either; once it goes on it still ends on a new start -------
start_player "$music/section.wav"
stopped=$PLAYER_PID
inode=$(stat -c %i "$SOCKET")
kill -STOP "$stopped"
try_second_start stopped
check_gave_up "a stopped instance"
kill -CONT "$stopped"
sleep 1
wait_exit "$stopped" 0 >/dev/null
check "the stopped instance runs on once continued" test "$EXIT_CODE" = running
start_player "$music/section.wav"
wait_exit "$stopped" 10 >/dev/null
check "a later start ends it with 0 (got $EXIT_CODE)" test "$EXIT_CODE" = 0
