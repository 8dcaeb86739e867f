#!/usr/bin/env bash
# One press of the Next or Previous key steps one song, however it reaches the player: on a
# desktop whose media-key daemon grabs the keys and answers each press with a call of the media
# controls (while the player still reads the key itself), with no daemon (the key alone), and
# through the media controls alone. The player runs on a session bus of the test's own.
# Usage (inside tests/harness.sh): media_key_once_test.sh PLAYER XTOOL KEYD
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/binplayback_lib.sh"
setup_test "$1" "$2"
KEYD=$(realpath "$3")
command -v dbus-send >/dev/null || die "dbus-send is missing (package dbus)"

stop_pid() {  # stop_pid PID: a helper this test started
    [ -n "${1:-}" ] || return 0
    kill "$1" 2>/dev/null
    wait "$1" 2>/dev/null
}
stop_keyd() { stop_pid "${KEYD_PID:-}"; KEYD_PID=; }
trap 'rc=$?; stop_keyd; (exit $rc); teardown_test' EXIT

start_session_bus

PlayerName=org.mpris.MediaPlayer2.orlina
call_player() {  # call_player METHOD: a call of the media controls, as a desktop panel makes it
    dbus-send --session --print-reply --dest="$PlayerName" /org/mpris/MediaPlayer2 \
        "org.mpris.MediaPlayer2.Player.$1" >/dev/null
}
on_bus() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.ListNames 2>/dev/null | grep -qF "\"$PlayerName\""
}

wait_for() {  # wait_for SECONDS COMMAND...: until the command succeeds
    local end=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -le $end ] || return 1
        sleep 0.1
    done
}

# Songs long enough that none ends during the test, in a folder of six.
music="$WORK/music"
mkdir -p "$music"
for n in 1 2 3 4 5 6; do make_song "$music/song$n.mp3" $((300 + 60 * n)) 40; done
mapfile -t order < <(listing_order "$music" .mp3)
[ "${#order[@]}" -eq 6 ] || die "the folder lists ${#order[@]} songs, not 6"

# The daemon is up before the player, as on a desktop.
"$KEYD" >"$WORK/keyd.log" 2>&1 &
KEYD_PID=$!
for _ in $(seq 50); do grep -q ready "$WORK/keyd.log" && break; sleep 0.1; done
grep -q ready "$WORK/keyd.log" || { cat "$WORK/keyd.log"; die "the stand-in daemon did not come up"; }

# What a player reads of a key that the daemon has grabbed: the keymap is the server's, and
# shows the key down while it is held (no player runs yet to act on the press).
xdotool keydown XF86AudioPrev
sleep 0.2
held=$("$KEYD" keymap XF86AudioPrev)
xdotool keyup XF86AudioPrev
check "the server's keymap shows a grabbed key down while it is held (read $held)" test "$held" = 1

write_settings 100 0 "$music/"
start_player "$music/${order[0]}"
check "the first song plays" wait_trace "device play MP3_1 -> 0" 5
check "the player is on the session bus" wait_for 5 on_bus

opens_since_mark() { since_mark | grep -c '^device OPEN ' || true; }
opened_since_mark() { since_mark | grep '^device OPEN ' | cut -d'"' -f2 | xargs -r -n1 basename | tr '\n' ' '; }
# The place in the playlist of the song open now.
current_index() {
    local name i
    name=$(basename "$(grep '^device OPEN ' "$TRACE" | tail -1 | cut -d'"' -f2)")
    for i in "${!order[@]}"; do [ "${order[$i]}" = "$name" ] && echo "$i" && return; done
}

# Carries out one step (a key press or a call) and checks that it opens exactly COUNT songs and
# ends on the song STEPS places on in the playlist (which wraps at its ends). The wait after the
# first open is long enough for a second: the daemon answers a press within milliseconds, and
# the loop takes a pass of a few hundred for each song it opens.
expect_opens() {  # expect_opens WHAT COUNT STEPS COMMAND...
    local what=$1 count=$2 steps=$3
    shift 3
    local expected=${order[$(( ($(current_index) + steps + 6) % 6 ))]}
    mark_trace
    "$@"
    wait_since_mark "device OPEN " 5
    sleep 2
    local n
    n=$(opens_since_mark)
    check "$what: $count song(s) opened (got $n: $(opened_since_mark))" test "$n" -eq "$count"
    check "$what: the song now open is $expected" \
        test "$(since_mark | grep '^device OPEN ' | tail -1 | cut -d'"' -f2 | xargs basename)" = "$expected"
}

# ---- (a) A media-key daemon grabs the keys and answers with the media controls. ----
replies() { grep -c "^reply $1 ok" "$WORK/keyd.log" || true; }
expect_opens "daemon, Next key" 1 1 xdotool key XF86AudioNext
check "the daemon answered the press with Next, and the player took it" test "$(replies Next)" -eq 1
expect_opens "daemon, Previous key" 1 -1 xdotool key XF86AudioPrev
check "the daemon answered the press with Previous, and the player took it" test "$(replies Previous)" -eq 1
expect_opens "daemon, Next key twice 150 ms apart" 2 2 xdotool key --delay 150 XF86AudioNext XF86AudioNext
check "the daemon answered both presses" test "$(replies Next)" -eq 3

stop_keyd

# ---- (b) No daemon: the key alone. ----
expect_opens "key alone, Next" 1 1 xdotool key XF86AudioNext
expect_opens "key alone, Previous" 1 -1 xdotool key XF86AudioPrev
expect_opens "key alone, Next twice 150 ms apart" 2 2 xdotool key --delay 150 XF86AudioNext XF86AudioNext

# ---- (c) The media controls alone. ----
expect_opens "media controls alone, one Next" 1 1 call_player Next
expect_opens "media controls alone, one Previous" 1 -1 call_player Previous
expect_opens "media controls alone, two Next" 2 2 eval 'call_player Next; call_player Next'

"$XTOOL" close "$WID"
wait_exit "$PLAYER_PID" 5 >/dev/null
check "the player ends with 0 (got $EXIT_CODE)" test "$EXIT_CODE" = 0
