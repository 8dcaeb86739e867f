#!/usr/bin/env bash
# The real player runs once, and never refuses to start while none runs, wherever its instance
# socket has to go: a runtime folder that is missing, refuses sockets (/sys) or whose path is too
# long for a socket address; no runtime folder, with the private folder in the temporary folder
# fresh, open to others, or another user's. In each, a first start runs; a second start ends it
# (exit 0) and runs in its place, so exactly one runs at any time.
# Usage (inside tests/harness.sh): instance_places_test.sh PLAYER XTOOL
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/binplayback_lib.sh"
setup_test "$1" "$2"

music="$WORK/music"
mkdir -p "$music"
sox -n -r 44100 -c 2 -b 16 "$music/tone.wav" synth 30 sine 440 vol 0.3 2>/dev/null || die "sox failed"
write_settings 100 0 "$music/"
# The private folder goes into a temporary folder of the test's own.
export TMPDIR="$WORK/tmp"
mkdir -p "$TMPDIR"
PRIVATE="$TMPDIR/orlina-$(id -u)"
LONG="$WORK/$(printf 'l%.0s' $(seq 60))/$(printf 'm%.0s' $(seq 60))"
mkdir -p "$LONG"

# Starts a player on the song; sets PLAYER_PID, TRACE and OUT; true once its window opened.
start_one() {
    local n=${#PLAYER_PIDS[@]}
    TRACE="$WORK/trace-$n.log"
    OUT="$WORK/player-$n.out"
    ORLINA_TRACE="$TRACE" "$PLAYER" "$music/tone.wav" >"$OUT" 2>&1 &
    PLAYER_PID=$!
    PLAYER_PIDS+=("$PLAYER_PID")
    wait_trace "window 0 open" 12 || { sed 's/^/    | /' "$OUT"; return 1; }
}
alive() { kill -0 "$1" 2>/dev/null; }

one_place() {  # one_place WHAT RUNTIME-FOLDER(empty: unset) PREPARE-THE-PRIVATE-FOLDER
    local what=$1 first
    rm -rf "$PRIVATE"
    eval "$3"
    if [ -n "$2" ]; then export XDG_RUNTIME_DIR="$2"; else unset XDG_RUNTIME_DIR; fi
    check "$what: a first start runs" start_one
    first=$PLAYER_PID
    check "$what: a second start runs" start_one
    wait_exit "$first" 10 >/dev/null
    check "$what: it ended the first one, with 0 (got $EXIT_CODE)" test "$EXIT_CODE" = 0
    check "$what: the second one runs on" alive "$PLAYER_PID"
    kill "$PLAYER_PID" 2>/dev/null
    wait_exit "$PLAYER_PID" 10 >/dev/null
}

one_place "a missing runtime folder" "$WORK/missing" ""
one_place "a runtime folder that refuses sockets" /sys ""
one_place "a runtime path too long for a socket address" "$LONG" ""
one_place "no runtime folder" "" ""
check "no runtime folder: the private folder was made with mode 700 (got $(stat -c %a "$PRIVATE"))" \
    test "$(stat -c %a "$PRIVATE")" = 700
one_place "a private folder open to others" "" "mkdir -m 755 '$PRIVATE'"
if [ "$(id -u)" = 0 ]; then
    one_place "a private folder of another user" "" "mkdir -m 700 '$PRIVATE' && chown nobody '$PRIVATE'"
fi
