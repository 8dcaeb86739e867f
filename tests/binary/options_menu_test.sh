#!/usr/bin/env bash
# The options menu of the real player: a right click on a frame spot or the background of the
# main window opens it at the pointer (a right click on a control does what it did), each choice
# made with the keys or the pointer lands in the options file, and its rows show it the next
# time. Resuming: the song kept at exit opens paused at its place at the next start without a
# file, heard from there once Pause is pressed; a file on the command line wins; a kept song
# that is gone is forgotten. At scale 2 the menu comes out at twice the size.
# Usage (inside tests/harness.sh): options_menu_test.sh PLAYER XTOOL
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/binplayback_lib.sh"
setup_test "$1" "$2"

OPTIONS="$XDG_CONFIG_HOME/DI3Vavadi/options"
FRAME="430 100"       # inside the main frame, right of the song volume slider: no control there
BACKGROUND="486 100"  # between the system volume frame and the playlist
MENU_ROWS=5           # ReplayGain, Prevent clipping, Output device, Resume, Notify
DEFAULTS="menu 0 ReplayGain > | (*) Off | ( ) Track | ( ) Album | ( ) Auto | < | [x] Prevent clipping (greyed) | Output device > | (*) System default"

# Right-clicks the spot and waits for the menu; MENU is its trace line, MENU_X and MENU_Y the
# pointer's place on the screen, where the menu's top-left corner is, and MENU_H the height of
# the menu's window there, as the X server has it.
open_menu() {  # open_menu X Y
    mark_trace
    click "$(dev "$1")" "$(dev "$2")" 3
    wait_since_mark "menu 0 " 3 || return 1
    MENU=$(since_mark | grep -m1 '^menu 0 ')
    eval "$(xdotool getmouselocation --shell)"
    MENU_X=$X MENU_Y=$Y
    sleep 0.3
    MENU_H=$(xwininfo -root -children | awk -v at="+$MENU_X+$MENU_Y" \
        '$NF == at { split($(NF - 1), g, "[x+]"); print g[2]; exit }')
    [ -n "$MENU_H" ] || { echo "  no menu window at $MENU_X,$MENU_Y"; return 1; }
}
choose_keys() {  # choose_keys KEY...: then waits for the choice
    xdotool key "$@"
    wait_since_mark "menu chosen " 3
}
choose_row() {  # N_ROW=N choose_row: clicks row N of the menu itself (0 the first), in its middle
    xdotool mousemove "$((MENU_X + 30 * SCALE))" "$((MENU_Y + MENU_H * (2 * N_ROW + 1) / (2 * MENU_ROWS)))"
    sleep 0.3
    xdotool click 1
    wait_since_mark "menu chosen " 3
}
chose() { since_mark | grep -m1 '^menu chosen ' | cut -d' ' -f3-; }
has_line() { grep -qxF -- "$1" "$OPTIONS" 2>/dev/null; }
key_value() { sed -n "s/^$1=//p" "$OPTIONS" 2>/dev/null; }
silent() {  # silent WHAT
    record_sink 1 "$WORK/quiet.raw"
    local r
    r=$(tone_rms "$WORK/quiet.raw")
    check "$1: the sink is silent (rms $r)" less_than "$r" 0.005
}
close_player() { "$XTOOL" close "$WID"; wait_exit "$PLAYER_PID" 5 >/dev/null; }

music="$WORK/music"
mkdir -p "$music"
make_two_tone_song "$music/a.wav" 440 4 880 26
make_song "$music/b.wav" 660 30
write_settings 100 0 "$music/"

# ---- No options file: the defaults, said once; the menu at a frame spot shows them. ----
start_player "$music/a.wav"
check "the song plays" wait_trace "device play MP3_1" 5
said=$(grep -c "options file" "$WORK/player-0.out")
check "a missing options file is said once on stderr (said $said times)" test "$said" = 1
open_menu $FRAME || die "a right click on a frame spot opened no menu"
check "the menu shows every option at its default, Prevent clipping greyed" grep -qF "$DEFAULTS" <<<"$MENU"
check "... and the two toggles off" grep -qF "| [ ] Resume the last song on start | [ ] Notify on song change" <<<"$MENU"
check "the event is the window's own right click" grep -qxF "event 13130 0 0" < <(since_mark)
choose_keys Escape
check "Escape dismisses it" test "$(chose)" = -1
check "a dismissed menu writes no options file" test ! -e "$OPTIONS"

# ---- A right click on a control is the control's, as before. ----
mark_trace
click 38 131 3
check "a right click on Play is Play's" wait_line_since_mark "event 13100 6 1" 2
sleep 0.5
check "... and opens no menu" test "$(since_mark | grep -c '^menu ')" = 0

# ---- Each choice, with the keys and with the pointer, from the background. ----
open_menu $BACKGROUND || die "a right click on the background opened no menu"
choose_keys Down Right Down Down Return
check "keys: ReplayGain > Album is chosen ($(chose))" test "$(chose)" = "3 Album"
check "the file holds replaygain=album" has_line "replaygain=album"
open_menu $FRAME
check "the menu shows Album, and Prevent clipping no longer greyed" \
    grep -qF "( ) Off | ( ) Track | (*) Album | ( ) Auto | < | [x] Prevent clipping | Output" <<<"$MENU"
choose_keys Down Down Return
check "keys: Prevent clipping is chosen ($(chose))" test "$(chose)" = "6 Prevent clipping"
check "the file holds prevent_clipping=0" has_line "prevent_clipping=0"
open_menu $FRAME
check "the menu shows Prevent clipping off" grep -qF "| [ ] Prevent clipping |" <<<"$MENU"
if grep -qF "(*) System default | ( )" <<<"$MENU"; then
    # The sound server's outputs are listed: the first one after the system default.
    choose_keys Down Down Down Right Down Return
    name=$(pactl list short sinks | awk 'NR == 1 {print $2}')
    check "keys: a sink is chosen ($(chose))" test -n "$(chose | cut -d' ' -f2-)"
    check "the file holds the sink by its name" test -n "$(key_value output_sink)"
    echo "  chosen: $(key_value output_sink) (first sink: $name)"
else
    choose_keys Down Down Down Right Return
    check "keys: Output device > System default is chosen ($(chose))" test "$(chose)" = "8 System default"
    check "the system default stays an empty sink name" test -z "$(key_value output_sink)"
fi
open_menu $BACKGROUND
N_ROW=3 choose_row
check "pointer: Resume is chosen ($(chose))" grep -q " Resume the last song on start$" <<<"$(chose)"
check "the file holds resume=1" has_line "resume=1"
open_menu $FRAME
N_ROW=4 choose_row
check "pointer: Notify is chosen ($(chose))" grep -q " Notify on song change$" <<<"$(chose)"
check "the file holds notify=1" has_line "notify=1"
open_menu $FRAME
HEIGHT_1=$MENU_H
check "the menu shows both toggles on" \
    grep -qF "| [x] Resume the last song on start | [x] Notify on song change" <<<"$MENU"
choose_keys Escape
check "the file has no temporary file beside it" \
    test "$(ls -A "$XDG_CONFIG_HOME/DI3Vavadi" | sort | tr '\n' ' ')" = "DI3Vavadi.ini options "

# ---- Resume: the song kept at exit (past its first tone), opened paused there. ----
sleep 5.5   # the song is past its 440 Hz part, into the 880 Hz one
close_player
check "exit keeps the song" has_line "resume_file=$music/a.wav"
check "... its folder" has_line "resume_folder=$music/"
kept=$(key_value resume_position_ms)
check "... and its place, past the first tone ($kept ms)" awk -v v="$kept" 'BEGIN { exit !(v >= 5000 && v <= 20000) }'
echo "future_key=kept by us" >>"$OPTIONS"

start_player
check "a start without a file opens the kept song" wait_trace "device OPEN \"$music/a.wav\"" 5
check "... at its place" wait_trace "device Seek MP3_1 to $kept -> 0" 3
check "... paused" wait_trace "device pause MP3_1 -> 0" 3
sleep 0.5
check "... without a moment played" test "$(grep -c '^device play' "$TRACE")" = 0
silent "resumed and paused"
check "the position slider shows the place" wait_trace "state 3 $kept" 2
check "the banner says PAUSED" grep -qF " PAUSED! " "$TRACE"
mark_trace
click 65 131   # Pause goes on
check "Pause plays on from there" wait_line_since_mark "device play MP3_1 -> 0" 3
hears_tone 880 "resumed at the place"
close_player
check "the unknown line is still in the file" has_line "future_key=kept by us"

# ---- A file on the command line wins. ----
start_player "$music/b.wav"
check "the command-line file opens" wait_trace "device OPEN \"$music/b.wav\"" 5
check "... and the kept one does not" test "$(grep -c "device OPEN \"$music/a.wav\"" "$TRACE")" = 0
hears_tone 660 "the command-line file"
close_player
check "exit keeps that song now" has_line "resume_file=$music/b.wav"

# ---- A kept song that is gone is forgotten, without a word. ----
rm "$music/b.wav"
start_player
n=$((${#PLAYER_PIDS[@]} - 1))
sleep 1
check "the gone song is not opened" test "$(grep -c '^device OPEN' "$TRACE")" = 0
check "... it is removed from the file" test -z "$(grep '^resume_' "$OPTIONS")"
check "... the options stay" has_line "notify=1"
check "... and nothing is said of it" test "$(grep -c "b.wav" "$WORK/player-$n.out")" = 0
close_player

# ---- Scale 2: the menu at twice the size, its rows where twice the pixels put them. ----
use_scale 2
start_player "$music/a.wav"
open_menu $FRAME || die "scale 2: a right click on a frame spot opened no menu"
check "scale 2: the menu is twice as tall as at scale 1 ($MENU_H against $HEIGHT_1)" \
    awk -v a="$MENU_H" -v b="$HEIGHT_1" 'BEGIN { exit !(a >= 1.6 * b && a <= 2.4 * b) }'
N_ROW=4 choose_row
check "scale 2: the pointer on the fifth row at twice the size chooses Notify ($(chose))" \
    grep -q " Notify on song change$" <<<"$(chose)"
check "scale 2: the file holds notify=0" has_line "notify=0"
close_player
