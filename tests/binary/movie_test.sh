#!/usr/bin/env bash
# The real player in movie mode: a movie named on the command line opens its window above where
# the main window was and grows it, moves the main window to the bottom centre, shows the notice
# and switches the controls, shows the picture and plays the sound; Pause, the position slider,
# Play and the movie window's close box. A movie chosen with the Load Movie button, a broken
# one that gives the "Error" box while the movie plays on, and a broken one on the command line.
# With SCALE 2 the same runs on a HiDPI screen: the windows' screen pixels double, the player's
# own stay as they are, and the picture still fills its window to the edges.
# Usage (inside tests/harness.sh): movie_test.sh PLAYER XTOOL [SCALE]
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/binplayback_lib.sh"
source "$(dirname "$0")/binflacmovie_lib.sh"
setup_test "$1" "$2"
use_scale "${3:-1}"

MOVIE_TITLE="Korvane Orlina Player V0.805 - Movie Modus - Still Experimental"
NOTICE='Korvane Orlina Player is now in Movie Modus.\rThe Movie Modus is still experimental.\rIf you find any bugs, please contact me\rNot all Buttons are working in Movie Modus at the Moment.'
DIALOG="Choose the movie to play"
# The screen's size in the player's own pixels.
read -r SCREEN_W SCREEN_H < <(xdpyinfo | awk -v s="$SCALE" '/dimensions:/ {split($2, d, "x"); print d[1] / s, d[2] / s}')

films="$WORK/films"
mkdir -p "$films"
make_movie "$films/clip.avi" 640x360 10 440 || die "ffmpeg could not make clip.avi"
make_movie "$films/small.avi" 320x240 8 660 || die "ffmpeg could not make small.avi"
# A RIFF header promising an AVI, then text.
{ printf 'RIFF\x10\0\0\0AVI LIST'; yes 'no frames here' | head -c 4096; } >"$films/broken.avi"

# The main window's top edge when it opened.
opened_top() { grep -m1 '^window 0 open ' "$TRACE" | awk '{split($4, p, ","); print p[2]}'; }

# Checks where the movie window sits and how far it grew, and where the main window went.
placed() {  # placed MOVIEWINDOW WIDTH HEIGHT GROWNWIDTH GROWNHEIGHT OLDMAINTOP
    local top=$(($6 - $3 - 40))
    [ "$top" -lt 1 ] && top=1
    check "the movie window sits centred above the main window's old top ($top) and grew to $4x$5" \
        test "$(geometry "$1")" = "$(dev "$((SCREEN_W / 2 - $2 / 2)) $top $4 $5")"
    check "the main window went to the bottom centre" \
        test "$(geometry)" = "$(dev "$((SCREEN_W / 2 - 688 / 2)) $((SCREEN_H - 250)) 688 149")"
    wait_trace "title 0 $MOVIE_TITLE" 2
    check "the main window is titled for movie mode" test "$(xdotool getwindowname "$WID")" = "$MOVIE_TITLE"
}

# ---- A movie on the command line. ----
start_player "$films/clip.avi"
MARK=0
mw=$(wait_window '(640X360)' 5) || die "no movie window titled (640X360)"
check "the movie window is titled with the path and the picture size" \
    test "$(xdotool getwindowname "$mw")" = "$films/clip.avi (640X360)"
check "the movie window grows in steps of 5 to 636x358" \
    wait_line_since_mark "window 2 resize $((SCREEN_W / 2 - 320)),$(($(opened_top) - 400)) 636x358" 1
check "and no further" test "$(since_mark | grep -c '^window 2 resize .* 641x')" -eq 0
placed "$mw" 640 360 636 358 "$(opened_top)"
check "the notice is shown" wait_line_since_mark "text 2 $NOTICE" 2
for control in 8 10 15 9 23 17 31 43 32; do
    check "control $control is disabled in movie mode" wait_line_since_mark "disable $control" 1
done
for control in 6 4 3 7 5; do
    check "control $control stays enabled" test "$(count_since_mark "disable $control")" -eq 0
done
check "the length shows 10 s" wait_since_mark "Movielength: 00:00:10" 2
check "the position line counts the seconds" wait_since_mark "text 12 Position:00:00:01" 3

colours=0
for _ in $(seq 25); do
    colours=$(picture_colours "$mw" $(dev "636 358"))
    [ "$colours" -ge 4 ] && break
    sleep 0.2
done
check "the picture shows in the movie window ($colours colours in 25 points)" at_least "$colours" 4
# The picture covers the window up to its left and top edges: the window's first column and
# first row (in screen pixels) show the picture, not a black strip. (The test picture is black at
# its left end except in its band of scrolling colours, at 300 here; its top row is coloured.)
left=$("$XTOOL" pixel "$mw" 0 "$(dev 300)")
top=$("$XTOOL" pixel "$mw" "$(dev 318)" 0)
check "the picture reaches the window's left edge (pixel $left)" test "$left" != 000000
check "the picture reaches the window's top edge (pixel $top)" test "$top" != 000000
record_sink 1 "$WORK/heard.raw"
f=$(tone_freq "$WORK/heard.raw")
check "the movie's sound plays: 440 Hz (heard $f)" near "$f" 440 15

# Pause, then Pause again: while paused the position reads frame -1, and the movie goes on
# from where it was.
before=$(last_position)
mark_trace
click $(dev "65 131")
check "Pause draws the PAUSED banner" wait_line_since_mark "draw 0 170,1  PAUSED! " 2
check "paused, the position line shows the time of frame -1" wait_since_mark "text 12 Position:00:00:00" 2
record_sink 1 "$WORK/quiet.raw"
r=$(tone_rms "$WORK/quiet.raw")
check "paused, the sink is silent (rms $r)" less_than "$r" 0.005
check "paused, the position does not move" test "$(frames_after_event 7 | wc -l)" -eq 0
mark_trace
click $(dev "65 131")
check "the second Pause draws the FileInfo banner" wait_line_since_mark "draw 0 170,1  FileInfo:     " 2
sleep 0.5
resumed=$(first_frame_after_event 7)
check "the movie goes on from frame $before (first frame read $resumed)" at_least "$resumed" "$before"

# A click on the position slider at four fifths seeks to about frame 200 of 250.
mark_trace
before=$(last_position)
click $(dev "308 90")
check "the slider click reaches the handler" wait_since_mark "event 13100 3 " 2
check "the position line shows the sought time" wait_since_mark "text 12 Position:00:00:08" 2
jumped=$(first_frame_after_event 3)
check "the position jumps from frame $before to about 200 ($jumped)" \
    awk -v p="$jumped" 'BEGIN { exit !(p != "" && p >= 180 && p <= 225) }'

# Play starts the movie again from its first frame.
mark_trace
click $(dev "38 131")
check "Play draws the FileInfo banner" wait_line_since_mark "draw 0 170,1  FileInfo:       " 2
sleep 0.5
restarted=$(first_frame_after_event 6)
check "Play starts from the first frame (first frame read $restarted)" less_than "$restarted" 25

# The movie window's close box ends the player.
"$XTOOL" close "$mw"
wait_exit "$PLAYER_PID" 5 >/dev/null
check "closing the movie window ends the player with 0 (got $EXIT_CODE)" test "$EXIT_CODE" = 0

# ---- The Load Movie button, with no song loaded. ----
mkdir -p "$HOME/.local/share"  # GTK keeps its recently used files there
start_player
MARK=0
top=$(opened_top)
mark_trace
click $(dev "362 131")
choose_file "$DIALOG" "$films/small.avi" || die "the dialog \"$DIALOG\" did not show"
check "the dialog answers the path" wait_line_since_mark "dialog $DIALOG -> $films/small.avi" 3
mw=$(wait_window '(320X240)' 5) || die "no movie window titled (320X240)"
check "the movie window is titled with the path and the picture size" \
    test "$(xdotool getwindowname "$mw")" = "$films/small.avi (320X240)"
placed "$mw" 320 240 316 237 "$top"
check "the notice is shown" wait_line_since_mark "text 2 $NOTICE" 2
for control in 6 4 3 7 5; do
    check "control $control is enabled in movie mode" wait_line_since_mark "enable $control" 1
done
check "the length shows 8 s" wait_since_mark "Movielength: 00:00:08" 2
check "the position line counts the seconds" wait_since_mark "text 12 Position:00:00:01" 3

# A broken movie: the "Error" box, and the movie that plays goes on.
mark_trace
click $(dev "362 131")
choose_file "$DIALOG" "$films/broken.avi" || die "the dialog \"$DIALOG\" did not show again"
check "the dialog answers the broken file" wait_line_since_mark "dialog $DIALOG -> $films/broken.avi" 3
error=$(wait_window '^Error$' 5)
check "the \"Error\" box shows" test -n "$error"
check "it says the movie cannot be loaded" wait_line_since_mark "message Error Can't load the movie..." 1
[ -n "$error" ] && "$XTOOL" close "$error"
check "the \"Error\" box closes" window_gone '^Error$' 3
mark_trace
sleep 1
check "the movie plays on: the position advances" \
    test "$(positions_since_mark | awk 'NR == 1 {f = $1} {l = $1} END {print (l > f) ? 1 : 0}')" = 1
check "the movie window stays" test "$(xdotool getwindowname "$mw")" = "$films/small.avi (320X240)"
check "the main window stays in movie mode" test "$(xdotool getwindowname "$WID")" = "$MOVIE_TITLE"

# ---- A broken movie on the command line: the "Error" box, then the player without a song. ----
start_player "$films/broken.avi"
error=$(wait_window '^Error$' 5)
check "a broken movie on the command line gives the \"Error\" box" test -n "$error"
[ -n "$error" ] && "$XTOOL" close "$error"
check "which closes" window_gone '^Error$' 3
check "the player runs on without a song" wait_trace "text 2 No Song loaded!" 3
check "no movie window opened" test "$(trace_count 'window 2 open')" -eq 0
check "the title is the plain one" test "$(xdotool getwindowname "$WID")" = "Korvane Orlina Player V0.805"
