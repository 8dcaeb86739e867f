#!/usr/bin/env bash
# The real player's media controls on a session bus of the test's own while the main loop waits
# for the user: with the About box or the load dialog open, property reads,
# GetAll, Introspect and Ping are answered within a short timeout, and an action is refused at
# once with an error that names the wait; it is not carried out later. Once the wait ends,
# actions work again.
# Usage (inside tests/harness.sh): bus_held_loop_test.sh PLAYER XTOOL
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/binplayback_lib.sh"
source "$(dirname "$0")/binflacmovie_lib.sh"
setup_test "$1" "$2"

start_session_bus

NAME=org.mpris.MediaPlayer2.orlina
OBJ=/org/mpris/MediaPlayer2
PLAYER_IF=org.mpris.MediaPlayer2.Player
# A caller that waits this long for an answer; a held loop must not make it wait it out.
TIMEOUT=2

music="$WORK/music"
mkdir -p "$music"
for n in 1 2 3; do make_song "$music/track$n.mp3" $((300 + n * 110)) 30 "Track $n"; done
write_settings 100 1 "$music/"

# Runs a bus client with the short timeout; OUT holds its output, RC its exit code, MS its time.
# busctl's get-property keeps its own 25 s timeout: the client is ended a second after ours.
ask() {
    local start; start=$(now_ms)
    OUT=$(timeout $((TIMEOUT + 1)) "$@" 2>&1); RC=$?
    MS=$(($(now_ms) - start))
}
get_status() { ask busctl --user --timeout=$TIMEOUT get-property $NAME $OBJ $PLAYER_IF PlaybackStatus; }

start_player "$music/track1.mp3"
for _ in $(seq 50); do get_status; [ "$OUT" = 's "Playing"' ] && break; sleep 0.2; done
check "the player is on the bus and playing ($OUT)" test "$OUT" = 's "Playing"'

# Everything a listener may ask while WHAT holds the loop.
check_held() {  # check_held WHAT
    local what=$1
    get_status
    check "$what: PlaybackStatus answered in ${MS} ms ($OUT)" test "$RC" = 0 -a "$OUT" = 's "Playing"'
    ask dbus-send --session --print-reply --reply-timeout=$((TIMEOUT * 1000)) --dest=$NAME $OBJ \
        org.freedesktop.DBus.Properties.GetAll string:$PLAYER_IF
    check "$what: GetAll answered in ${MS} ms with the track's title" \
        bash -c "[ $RC = 0 ] && grep -q 'Track [123]' <<<\"\$1\" && grep -q 'PlaybackStatus' <<<\"\$1\"" _ "$OUT"
    ask busctl --user --timeout=$TIMEOUT introspect $NAME $OBJ
    check "$what: Introspect answered in ${MS} ms" bash -c "[ $RC = 0 ] && grep -q '$PLAYER_IF' <<<\"\$1\"" _ "$OUT"
    ask dbus-send --session --print-reply --reply-timeout=$((TIMEOUT * 1000)) --dest=$NAME $OBJ \
        org.freedesktop.DBus.Peer.Ping
    check "$what: Ping answered in ${MS} ms" test "$RC" = 0
    mark_trace
    ask busctl --user --timeout=$TIMEOUT call $NAME $OBJ $PLAYER_IF Next
    check "$what: Next is refused at once (${MS} ms): $OUT" \
        bash -c "[ $RC != 0 ] && [ $MS -lt $((TIMEOUT * 1000)) ] && grep -q 'waiting for $what' <<<\"\$1\"" _ "$OUT"
    ask busctl --user --timeout=$TIMEOUT set-property $NAME $OBJ $PLAYER_IF Volume d 0.2
    check "$what: setting Volume is refused at once (${MS} ms): $OUT" \
        bash -c "[ $RC != 0 ] && [ $MS -lt $((TIMEOUT * 1000)) ] && grep -q 'waiting for $what' <<<\"\$1\"" _ "$OUT"
}
# After the wait: the refused Next was not kept, and a new one works.
check_released() {  # check_released WHAT
    sleep 1  # a few passes of the main loop
    check "$1: the refused Next was not carried out after the wait" test "$(since_mark | grep -c '^title 0 Playing: ')" -eq 0
    ask busctl --user --timeout=$TIMEOUT call $NAME $OBJ $PLAYER_IF Next
    check "$1: after the wait Next is taken ($OUT)" test "$RC" = 0
    check "$1: and the next song opens" wait_since_mark "title 0 Playing: Track" 5
}

# --- The About box ---
click 13 104
about=$(wait_window '^Information$' 5) || die "no About box"
check_held "the About box"
"$XTOOL" close "$about"
wait_trace "window 1 close" 3 || die "the About box did not close"
check_released "the About box"

# --- The load dialog ---
click 332 131
dialog=$(wait_window '^Choose File$' 10) || die "the load dialog did not show"
check_held "the file dialog"
sleep 0.5
xdotool mousemove --window "$dialog" 400 300 click 1
sleep 0.3
xdotool key Escape
wait_trace "dialog Choose File -> " 5 || die "the load dialog was not cancelled"
check_released "the file dialog"
