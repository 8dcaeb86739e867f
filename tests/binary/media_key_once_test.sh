#!/usr/bin/env bash
# One press of the Next or Previous key steps one song, and N presses N songs however quickly
# they follow each other, whichever way they reach the player: on a desktop whose media-key
# daemon grabs the keys and answers each press with a call of the media controls (while the
# player still reads the key itself), with no daemon (the key alone), through the media controls
# alone, and with a daemon that starts while the player runs. The player runs on a session bus of
# the test's own.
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

start_keyd() {  # a fresh log each time
    "$KEYD" >"$WORK/keyd.log" 2>&1 &
    KEYD_PID=$!
    for _ in $(seq 50); do grep -q ready "$WORK/keyd.log" && break; sleep 0.1; done
    grep -q ready "$WORK/keyd.log" || { cat "$WORK/keyd.log"; die "the stand-in daemon did not come up"; }
}

# The daemon is up before the player, as on a desktop.
start_keyd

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

# Waits until the player has opened no further song for a while: the loop takes a pass of a few
# hundred milliseconds for each song it opens, and an echo of a press comes within milliseconds.
settle() {
    local last=-1 n still=0
    for _ in $(seq 100); do
        n=$(opens_since_mark)
        if [ "$n" = "$last" ]; then still=$((still + 1)); else still=0; last=$n; fi
        [ "$still" -ge 15 ] && return
        sleep 0.1
    done
}

# Carries out one step (key presses or calls) and checks that it opens exactly COUNT songs and
# ends on the song STEPS places on in the playlist (which wraps at its ends).
expect_opens() {  # expect_opens WHAT COUNT STEPS COMMAND...
    local what=$1 count=$2 steps=$3
    shift 3
    local expected=${order[$(( ($(current_index) + steps + 60) % 6 ))]}
    mark_trace
    "$@"
    wait_since_mark "device OPEN " 5
    settle
    local n
    n=$(opens_since_mark)
    check "$what: $count song(s) opened (got $n: $(opened_since_mark))" test "$n" -eq "$count"
    check "$what: the song now open is $expected" \
        test "$(since_mark | grep '^device OPEN ' | tail -1 | cut -d'"' -f2 | xargs basename)" = "$expected"
}

# PRESSES presses of KEY, DELAY ms apart (xdotool's delay between two keystrokes).
presses() { local key=$1 n=$2 delay=$3; xdotool key --delay "$delay" $(printf "$key %.0s" $(seq "$n")); }
# A press of the key, then a panel's call of the media controls 200 ms later.
key_then_call() { xdotool key XF86AudioNext; sleep 0.2; call_player Next; }

# Track-key rows, run with and without the daemon: WHAT, the key, how many presses, ms apart,
# songs opened, places moved. 40 ms apart is faster than a pass of the loop while a song opens.
key_rows=(
    "Next key|XF86AudioNext|1|0|1|1"
    "Previous key|XF86AudioPrev|1|0|1|-1"
    "Next key three times 300 ms apart|XF86AudioNext|3|300|3|3"
    "Next key three times 150 ms apart|XF86AudioNext|3|150|3|3"
    "Previous key three times 40 ms apart|XF86AudioPrev|3|40|3|-3"
)
run_key_rows() {  # run_key_rows LABEL
    local row what key n delay count steps
    for row in "${key_rows[@]}"; do
        IFS='|' read -r what key n delay count steps <<<"$row"
        expect_opens "$1, $what" "$count" "$steps" presses "$key" "$n" "$delay"
    done
}

# The daemon answers every press it sees with its call; the player acts on each call once.
keyd_mark() { KEYD_MARK=$(wc -l <"$WORK/keyd.log"); }
keyd_since_mark() { tail -n +"$((KEYD_MARK + 1))" "$WORK/keyd.log"; }
presses_seen() { keyd_since_mark | grep -c "^press $1" || true; }
replies() { keyd_since_mark | grep -c "^reply $1 ok" || true; }
daemon_answered_all() {  # daemon_answered_all NEXT PREVIOUS: presses made since keyd_mark
    check "the daemon saw $1 Next and $2 Previous presses (saw $(presses_seen Next), $(presses_seen Previous))" \
        test "$(presses_seen Next)" -eq "$1" -a "$(presses_seen Previous)" -eq "$2"
    check "the player took each of the daemon's calls ($(replies Next) Next, $(replies Previous) Previous)" \
        test "$(replies Next)" -eq "$1" -a "$(replies Previous)" -eq "$2"
}

# ---- (a) A media-key daemon grabs the keys and answers with the media controls. ----
keyd_mark
run_key_rows "daemon"
daemon_answered_all 7 4

stop_keyd

# ---- (b) No daemon: the key alone, and a panel's call soon after a key press. ----
run_key_rows "key alone"
expect_opens "key alone, then a panel's Next 200 ms later" 2 2 key_then_call

# ---- (c) The media controls alone. ----
expect_opens "media controls alone, one Next" 1 1 call_player Next
expect_opens "media controls alone, one Previous" 1 -1 call_player Previous
expect_opens "media controls alone, three Next" 3 3 eval 'call_player Next; call_player Next; call_player Next'

# ---- (d) A daemon that starts while the player runs takes the keys over from the next press. ----
start_keyd
keyd_mark
expect_opens "daemon started later, Next key twice 150 ms apart" 2 2 presses XF86AudioNext 2 150
daemon_answered_all 2 0

"$XTOOL" close "$WID"
wait_exit "$PLAYER_PID" 5 >/dev/null
check "the player ends with 0 (got $EXIT_CODE)" test "$EXIT_CODE" = 0
