#!/usr/bin/env bash
# The real player under a window manager (openbox): the frame placed where the settings say, the
# compact and advanced views, always-on-top, and the About box with its own wait for a close.
# With SCALE 2 the same runs on a HiDPI screen: the screen's pixels double, the frame's
# decoration stays as the window manager draws it, and the player's own pixels stay as they are.
# Usage (inside tests/harness.sh): view_about_test.sh PLAYER XTOOL [SCALE]
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/binsettings_lib.sh"
setup_test "$1" "$2"
use_scale "${3:-1}"
cd "$WORK" || die "no work folder"
start_openbox

# The outer position "X Y" of a window's frame.
frame_position() { geometry "$(top_frame "${1:-$WID}")" | cut -d' ' -f1,2; }
client_size() { geometry "${1:-$WID}" | cut -d' ' -f3,4; }

wait_frame_position() {  # wait_frame_position "X Y" [WINDOW]
    local want=$1 got= end=$((SECONDS + 2))
    while [ $SECONDS -le $end ]; do
        got=$(frame_position "${2:-$WID}")
        [ "$got" = "$want" ] && return 0
        sleep 0.1
    done
    echo "  frame at: $got (expected $want)"
    return 1
}

wait_client_size() {  # wait_client_size "W H"
    local want=$1 got= end=$((SECONDS + 2))
    while [ $SECONDS -le $end ]; do
        got=$(client_size)
        [ "$got" = "$want" ] && return 0
        sleep 0.1
    done
    echo "  client area: $got (expected $want)"
    return 1
}

# --- Placement with a frame: the frame, not the client, sits at the default 400,440.
start_player
extents=$(framed_extents "$WID")
read -r left _ top _ <<<"${extents:-0 0 0 0}"
check "openbox decorates the main window (frame extents: $extents)" test "${top:-0}" -gt 0
check "the frame's top-left corner is at 400,440" wait_frame_position "$(dev "400 440")"
check "the client sits inside the frame at 400+left, 440+top" \
    test "$(geometry | cut -d' ' -f1,2)" = "$(($(dev 400) + left)) $(($(dev 440) + top))"
check "the frame position is what the first pass saves" \
    wait_settings "$(record_hex 100 0 400 440 "$WORK/")" 2

# --- Mode switch: the client grows to 265 and the list to 250, and back.
compact_badge=$(region_sum "$WID" $(dev "1 122 24 24"))
click $(dev "13 134")
check "advanced view: client area 688x265" wait_client_size "$(dev "688 265")"
check "advanced view: the list grows to 185x250" wait_trace "control 45 resize 490,10 185x250" 1
check "advanced view: ModeButton gets image 25" wait_trace "image 24 25" 1
check "advanced view: ModeButton shows another picture" test "$(region_sum "$WID" $(dev "1 122 24 24"))" != "$compact_badge"
check "advanced view: the frame stays at 400,440 (room below)" wait_frame_position "$(dev "400 440")"
click $(dev "13 134")
check "compact view: client area 688x149" wait_client_size "$(dev "688 149")"
check "compact view: the list is back to 185x135" wait_trace "control 45 resize 490,10 185x135" 1
check "compact view: ModeButton gets image 19" wait_trace "image 24 19" 1
check "compact view: ModeButton shows its first picture again" test "$(region_sum "$WID" $(dev "1 122 24 24"))" = "$compact_badge"

# Near the bottom of the 1024-pixel screen the advanced view moves the window up by 50 (no song:
# nothing pulls the window back), and going back to compact does not undo it.
xdotool windowmove "$WID" $(dev "400 800")
sleep 0.3
read -r lowx low <<<"$(frame_position)"
check "the window was moved low enough to need the lift (frame top $low)" test "$low" -gt "$(dev 724)"
click $(dev "13 134") 3  # a right click switches too
check "advanced view near the bottom: the frame moves up 50" wait_frame_position "$lowx $(((low / SCALE - 50) * SCALE))"
click $(dev "13 134")
check "compact again: client area 688x149" wait_client_size "$(dev "688 149")"
check "compact again: the frame stays up" wait_frame_position "$lowx $(((low / SCALE - 50) * SCALE))"

# --- Always on top: the window manager gets _NET_WM_STATE_ABOVE, and loses it on a second click.
wait_above() {  # wait_above 0|1
    local end=$((SECONDS + 2))
    while [ $SECONDS -le $end ]; do
        [ "$("$XTOOL" state "$WID" _NET_WM_STATE_ABOVE)" = "$1" ] && return 0
        sleep 0.1
    done
    return 1
}
check "not on top at start" test "$("$XTOOL" state "$WID" _NET_WM_STATE_ABOVE)" = 0
click $(dev "13 76")
check "OnTopButton: _NET_WM_STATE_ABOVE set" wait_above 1
check "OnTopButton: the red pin" wait_trace "image 36 30" 1
sleep 0.6  # a second click this soon would be a double click, which the pin ignores
click $(dev "13 76")
check "OnTopButton again: _NET_WM_STATE_ABOVE cleared" wait_above 0
check "OnTopButton again: the blue pin" wait_trace "image 36 22" 1
sleep 0.6
click $(dev "13 76") 3
sleep 0.3
check "a right click on OnTopButton does nothing" \
    test "$("$XTOOL" state "$WID" _NET_WM_STATE_ABOVE) $(trace_count 'window 0 topmost')" = "0 2"

# --- About box: beside and above the main window, with its text and logo.
find_about() {
    local end=$((SECONDS + 3)) id=
    while [ $SECONDS -le $end ]; do
        id=$(xdotool search --name '^Information$' 2>/dev/null | head -n1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}
xdotool windowmove "$WID" $(dev "300 300")
# The player sees the frame at the screen's position divided by the scale, rounded down (the
# window manager's border may put it between two of the player's pixels).
sleep 0.3
read -r mx my <<<"$(frame_position)"
click $(dev "13 104")
ABOUT=$(find_about) || die "no window titled Information after a click on AboutButton"
check "About: the frame at the main window's x + 80, y - 60 ($mx,$my)" \
    wait_frame_position "$(((mx / SCALE + 80) * SCALE)) $(((my / SCALE - 60) * SCALE))" "$ABOUT"
check "About: client area 300x200" test "$(client_size "$ABOUT")" = "$(dev "300 200")"
check "About: the eight lines of its text" wait_trace \
    'text 21 KORVANE Orlina Player V0.805\r64-Bit Linux Edition \rDesigned by the Orlina team\r\rV0.805 Released August 2016\rAdded some features\rFixed some Bugs!\rCode optimized' 1
sleep 0.3
check "About: the text is drawn (colours in its area: $(colour_count "$ABOUT" $(dev "1 10 298 108")))" \
    test "$(colour_count "$ABOUT" $(dev "1 10 298 108"))" -gt 1
logo=$("$XTOOL" pixel "$ABOUT" $(dev "152 150"))
ground=$("$XTOOL" pixel "$ABOUT" $(dev "20 150"))
check "About: the logo is shown (logo $logo, ground $ground)" test "$logo" != "$ground"

# A close request of the main window is spent on the About box; the player runs on.
"$XTOOL" close "$WID"
check "main window close while About is open: About closes" wait_trace "window 1 close" 2
check "main window close while About is open: the player keeps running" \
    player_runs 1
check "the main window is still there" xwininfo -id "$WID" >/dev/null 2>&1
check "no Information window is left" bash -c "! xdotool search --name '^Information\$' >/dev/null 2>&1"

# The player still reacts: a second About opens and its own close box closes it.
click $(dev "13 104")
ABOUT=$(find_about) || die "no second About box"
check "a second About box opens" test "$(trace_count 'window 1 open')" -eq 2
"$XTOOL" close "$ABOUT"
check "its own close box closes the second About box" wait_trace_count "window 1 close" 2
check "the player runs on after the second About box" player_runs 1
"$XTOOL" close "$WID"
await_end "$PLAYER_PID" 3
check "a close request now ends the player with 0 ($PLAYER_END)" test "$PLAYER_END" = 0
