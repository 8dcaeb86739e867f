#!/usr/bin/env bash
# A click on the playlist row already selected, heard at the sink: in a folder of songs it loads
# the playing song and starts it again, and a lone FLAC file starts again from its row; a lone
# song on the song device is left playing, as a click with one song in the list starts nothing.
# Usage (inside tests/harness.sh): list_click_test.sh PLAYER XTOOL
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/binplayback_lib.sh"
setup_test "$1" "$2"

# The first row of the list (at 490,10 in the window; a row is one line of 11-pixel text).
ROW0="550 19"

# Waits until the sink plays FREQ (within 15 Hz), listening a second at a time for SECONDS.
hears_within() {  # hears_within FREQ SECONDS
    local end=$((SECONDS + $2)) f
    while [ $SECONDS -le $end ]; do
        record_sink 1 "$WORK/heard.raw"
        f=$(tone_freq "$WORK/heard.raw")
        near "$f" "$1" 15 && return 0
    done
    echo "  the sink played $f Hz, not $1"
    return 1
}

close_player() { "$XTOOL" close "$WID"; wait_exit "$PLAYER_PID" 5 >/dev/null; }

# ---- Songs: a.wav (440 Hz for 5 s, then 880 Hz) and b.wav. ----
songs="$WORK/songs"
mkdir -p "$songs"
make_two_tone_song "$songs/a.wav" 440 5 880 8
make_song "$songs/b.wav" 660 6
write_settings 100 0 "$songs/"
start_player "$songs/a.wav"
MARK=0
check "songs: the song plays" wait_line_since_mark "device play MP3_1 -> 0" 5
check "songs: its row is selected" test "$(grep '^state 45 ' "$TRACE" | tail -1)" = "state 45 0"
check "songs: the song reaches its second tone" hears_within 880 9
mark_trace
click $ROW0
check "songs: the click on the selected row is reported" wait_line_since_mark "event 13100 45 0" 2
check "songs: the song is opened again" wait_since_mark "device OPEN \"a.wav\"" 3
check "songs: and starts from its beginning" hears_within 440 2
close_player

# ---- A lone FLAC file: 440 Hz for 5 s, then 880 Hz. ----
lone="$WORK/lone"
mkdir -p "$lone"
make_two_tone_song "$WORK/two.wav" 440 5 880 8
sox "$WORK/two.wav" -b 16 "$WORK/two16.wav" && flac -s -f -o "$lone/only.flac" "$WORK/two16.wav" 2>/dev/null
write_settings 100 0 "$lone/"
start_player "$lone/only.flac"
# A FLAC file from the command line leaves the list empty; Next fills it and starts the file
# again, with its row selected.
click 252 131
check "lone FLAC: Next lists the file and selects its row" wait_trace "state 45 0" 2
check "lone FLAC: the file reaches its second tone" hears_within 880 9
mark_trace
click $ROW0
check "lone FLAC: the click on its row is reported" wait_line_since_mark "event 13100 45 0" 2
check "lone FLAC: the file starts again from its beginning" hears_within 440 2
close_player

# ---- A lone song on the song device: the click starts nothing, the song plays on. ----
one="$WORK/one"
mkdir -p "$one"
make_two_tone_song "$one/solo.wav" 440 5 880 8
write_settings 100 0 "$one/"
start_player "$one/solo.wav"
MARK=0
check "lone song: the song reaches its second tone" hears_within 880 9
mark_trace
click $ROW0
check "lone song: the click is reported" wait_line_since_mark "event 13100 45 0" 2
sleep 0.5
check "lone song: no song is opened" test "$(since_mark | grep -c '^device OPEN')" -eq 0
hears_tone 880 "lone song: the song plays on"
close_player
