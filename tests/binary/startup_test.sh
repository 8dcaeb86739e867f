#!/usr/bin/env bash
# The real player starting, showing its window and skin, keeping a single instance and ending.
# Usage (inside tests/harness.sh): startup_test.sh PLAYER XTOOL
source "$(dirname "$0")/lib.sh"
setup_test "$1" "$2"

start_player
check "first run: title without a song" test "$(xdotool getwindowname "$WID")" = "Korvane Orlina Player V0.805"
check "client area 688x149 at 400,440" test "$(geometry)" = "400 440 688 149"
wait_trace 'text 2 No Song loaded! Use the Loadbutton to load a Song.\rMost Buttons are disabled if no Song is loaded!' 3
check "the two-line no-song notice" test $? -eq 0
for control in 6 4 3 8 10 15 9 7 5 23 17 31 43 32; do
    check "control $control disabled without a song" wait_trace "disable $control" 2
done
check "the load button stays enabled" test "$(trace_count 'disable 11')" -eq 0

# Every button shows its picture: the centre of each image control is not the window's grey.
sleep 0.5
for spot in "38 131 play" "65 131 pause" "92 131 stop" "162 131 rewind" "192 131 forward" "332 131 load" \
            "407 132 mute" "252 131 next" "222 131 previous" "302 131 auto-next" "136 131 repeat" \
            "362 131 movie" "17 12 badge" "13 104 about" "13 76 pin" "10 39 screen-1" "10 55 screen-2"; do
    set -- $spot
    colour=$("$XTOOL" pixel "$WID" "$1" "$2")
    check "the $3 button shows its image (pixel $colour)" test "$colour" != "f0f0f0"
done
import -window root "$WORK/first-run.png" 2>/dev/null && cp "$WORK/first-run.png" "${ORLINA_SCREENSHOTS:-/tmp}/orlina-first-run.png" 2>/dev/null

# The settings folder and file were made on the first run.
check "first run created the settings file" test -f "$XDG_CONFIG_HOME/DI3Vavadi/DI3Vavadi.ini"

# A peer that sends something else, or a peer of another user, does not end the player.
first=$PLAYER_PID
firstWid=$WID
python3 - "$XDG_RUNTIME_DIR/orlina.instance" <<'PY'
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.connect(sys.argv[1]); s.sendall(b"WM_ACTIVATEOLDINST_PBX"); s.close()
PY
if command -v setpriv >/dev/null; then
    setpriv --reuid=65534 --regid=65534 --clear-groups python3 - "$XDG_RUNTIME_DIR/orlina.instance" 2>/dev/null <<'PY'
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.connect(sys.argv[1]); s.sendall(b"WM_ACTIVATEOLDINST_PB"); s.close()
PY
fi
sleep 1
wait_exit "$first" 1 >/dev/null
check "a wrong message or another user's does not end the player" test "$EXIT_CODE" = running

# A second start ends the first instance, which exits with 0, and comes up itself.
start_player
wait_exit "$first" 5 >/dev/null
check "the first instance ended with exit code 0 (got $EXIT_CODE)" test "$EXIT_CODE" = 0
check "the first window is gone" bash -c "! xwininfo -id $firstWid >/dev/null 2>&1"
check "the second window is up" test "$(xdotool getwindowname "$WID")" = "Korvane Orlina Player V0.805"

# The close box ends the player with 0 within a pass.
"$XTOOL" close "$WID"
wait_exit "$PLAYER_PID" 3 >/dev/null
check "closing the window ends the player with 0 (got $EXIT_CODE)" test "$EXIT_CODE" = 0
