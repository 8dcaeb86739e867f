#!/usr/bin/env bash
# The real player coming back to a song from a FLAC file and from a movie: the song has every
# control a song has after a normal start (the speed controls, the A-B box and spins and the
# step spin answer clicks again), and an A-B box checked before the FLAC file or the movie is
# clear afterwards, so the song ends as any other instead of looping.
# Usage (inside tests/harness.sh): mode_change_test.sh PLAYER XTOOL
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/binplayback_lib.sh"
source "$(dirname "$0")/binflacmovie_lib.sh"
setup_test "$1" "$2"

music="$WORK/music"
mkdir -p "$music"
make_song "$music/first.wav" 440 8
make_song "$music/short.wav" 990 2
make_flac "$music/middle.flac" 660 10
make_movie "$music/clip.avi" 320x240 6 550 || die "ffmpeg could not make clip.avi"

# Every control a song enables: the fourteen of the main loop, then the A and B spins and the
# step spin, which FLAC mode disables as well.
SONG_CONTROLS="6 4 3 8 10 15 9 7 5 23 17 31 43 32 26 27 35"

# Whether the player last told the toolkit to enable CONTROL (controls start enabled).
enabled_now() { ! grep -E "^(enable|disable) $1\$" "$TRACE" | tail -1 | grep -q '^disable'; }

# Checks a song loaded after another mode: its controls, its A-B box and its end.
song_again() {  # song_again WHAT
    sleep 0.5  # a few passes for the controls to be switched
    local c off=""
    for c in $SONG_CONTROLS; do enabled_now "$c" || off="$off $c"; done
    check "$1: every control of a song is enabled (disabled:${off:- none})" test -z "$off"
    check "$1: the A-B box is clear" test "$(grep '^state 32 ' "$TRACE" | tail -1)" = "state 32 0"
    mark_trace
    click 180 185
    check "$1: the step spin answers its up arrow" wait_since_mark "event 13100 35 1" 2
    click 40 240
    check "$1: the speed spin answers a click" wait_since_mark "event 13100 31 " 2
    # Since the load: on a busy machine the song may end before the clicks above are done.
    MARK=$LOAD_MARK
    check "$1: the two-second song ends and waits at its start" wait_line_since_mark "device Seek MP3_1 to 0 -> 0" 5
    check "$1: no section is played" test "$(since_mark | grep -c ' from 0 to ')" -eq 0
}

# Checks Active and sees the section of the song of LENGTH ms sent.
check_active() {  # check_active LENGTH
    mark_trace
    click 195 192
    check "Active plays the section of the song" wait_line_since_mark "device play MP3_1 from 0 to $1 -> 0" 2
}

load_song() {  # load_song PATH: LOAD_MARK is the trace's mark before it
    mark_trace
    LOAD_MARK=$MARK
    click 332 131
    choose_file "Choose File" "$1" || die "the load dialog did not show"
    wait_since_mark "device OPEN \"$1\"" 5 || die "the song $1 was not opened"
}

write_settings 100 0 "$music/"
start_player "$music/first.wav"
MARK=0
wait_line_since_mark "device play MP3_1 -> 0" 3 || die "the first song did not start"
click 13 134
wait_trace "window 0 resize" 2 || die "the window did not grow to the advanced view"
check_active 8000

# ---- Song, FLAC file, song. ----
mark_trace
click 332 131
choose_file "Choose File" "$music/middle.flac" || die "the load dialog did not show"
check "the FLAC file is loaded" wait_line_since_mark "text 2 File:$music/middle.flac" 5
check "FLAC mode disables the step spin" wait_line_since_mark "disable 35" 2
load_song "$music/short.wav"
song_again "after a FLAC file"

# ---- Song, movie, song. ----
check_active 2000
mark_trace
click 362 131
choose_file "Choose the movie to play" "$music/clip.avi" || die "the movie dialog did not show"
wait_window '(320X240)' 5 >/dev/null || die "no movie window"
check "movie mode disables the speed spin" wait_line_since_mark "disable 31" 2
load_song "$music/short.wav"
check "the movie window closes" window_gone '(320X240)' 3
song_again "after a movie"
