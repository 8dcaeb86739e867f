#!/usr/bin/env bash
# The real player taking files dropped onto its main window over XDND, from a drag source of the
# test's own that sends a text/uri-list as a file manager does: a song plays at the sink after
# the same load the Load dialog gives it, with its playlist and remembered folder; a FLAC file
# goes into FLAC mode and a movie into movie mode; of two files the first is taken; a folder, an
# unplayable file and a web address get the unplayable file's message; a name with spaces,
# quotes, a Latin-1 byte and a newline plays. While the About box or a message box waits for the
# user, drops are refused; while the load dialog does, they go unanswered; nothing is loaded later.
# Usage (inside tests/harness.sh): drop_test.sh PLAYER XTOOL DROPPER
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/binplayback_lib.sh"
source "$(dirname "$0")/binflacmovie_lib.sh"
setup_test "$1" "$2"
DROPPER=$(realpath "$3")

CANT_PLAY="Sorry can't play that song...possible Alienformat!"
MOVIE_TITLE="Korvane Orlina Player V0.805 - Movie Modus - Still Experimental"

# Drops TEXT, sent byte for byte as the list, onto the main window; DROPPED is what the source
# saw ("taken", "refused", or its failure) and DROP_RC its exit code.
drop() {  # drop TEXT
    printf '%s' "$1" >"$WORK/list"
    DROPPED=$("$DROPPER" "$WID" "$WORK/list" 2>&1)
    DROP_RC=$?
}
uri() { printf 'file://%s' "$1"; }  # for paths without characters that need escaping

dropped_and_taken() {  # dropped_and_taken WHAT TEXT
    mark_trace
    drop "$2"
    check "$1: the window takes the drop ($DROPPED)" test "$DROP_RC" = 0 -a "$DROPPED" = taken
}

# The lines of one load in the trace, from the first line after MARKLINE that closes the song
# (the checks of the pass before its event come first) to the format badge that ends the load.
load_lines() {  # load_lines MARKLINE
    awk -v start="$1" 'NR > start && !open && /^device close MP3_1/ {open = 1}
        open {print} open && /^image 42 / {exit}' "$TRACE"
}

music="$WORK/music"
other="$WORK/other"
films="$WORK/films"
mkdir -p "$music" "$other" "$films" "$HOME/.local/share"  # GTK keeps its recently used files there
make_song "$music/alpha.mp3" 440 30 "Alpha Tone"
make_song "$music/beta.mp3" 660 30 "Beta Tone"
make_song "$other/gamma.mp3" 990 30 "Gamma Tone"
make_flac "$music/delta.flac" 550 30
ODD=$'my "best" song caf\xe9.mp3'   # spaces, quotes and a Latin-1 byte, no UTF-8
ODD_URI='my%20%22best%22%20song%20caf%E9.mp3'
make_song "$other/$ODD" 770 30 "Odd Name"
TWO_LINES=$'two\nlines.mp3'
make_song "$other/$TWO_LINES" 880 30 "Two Lines"
echo "not a song" >"$music/broken.mp3"
make_movie "$films/clip.avi" 320x240 8 330 || die "ffmpeg could not make clip.avi"
{ printf 'RIFF\x10\0\0\0AVI LIST'; yes 'no frames here' | head -c 4096; } >"$films/broken.avi"

write_settings 100 0 "$music/"
start_player
MARK=0

# ---- A song by the Load dialog, then the same by a drop: the same load. ----
load_by_dialog() {  # load_by_dialog PATH
    mark_trace
    click 332 131
    choose_file "Choose File" "$1" || die "the load dialog did not show"
    wait_line_since_mark "device play MP3_1 -> 0" 10 || die "$1 did not start from the dialog"
    sleep 0.5
}
load_by_dialog "$music/alpha.mp3"
load_by_dialog "$music/beta.mp3"
answer=$(grep -n -m1 -xF "dialog Choose File -> $music/beta.mp3" <(since_mark) | cut -d: -f1)
by_dialog=$(load_lines $((MARK + answer)))
load_by_dialog "$music/alpha.mp3"

dropped_and_taken "a song" "$(uri "$music/beta.mp3")"$'\r\n'
# FLTK hands the list on with LF for CRLF.
check "the drop reaches the player with its list" wait_line_since_mark "drop 0 file://$music/beta.mp3\\n" 5
check "the dropped song starts" wait_line_since_mark "device play MP3_1 -> 0" 10
sleep 0.5
dropped_at=$(grep -n -m1 '^drop 0 ' <(since_mark) | cut -d: -f1)
by_drop=$([ -n "$dropped_at" ] && load_lines $((MARK + dropped_at)))
check "the drop opens no dialog" test "$(since_mark | grep -c '^dialog ')" -eq 0
check "the load is the one the dialog gives, line for line ($(wc -l <<<"$by_drop") lines)" \
    test -n "$by_dialog" -a "$by_drop" = "$by_dialog"
[ "$by_drop" = "$by_dialog" ] || diff <(echo "$by_dialog") <(echo "$by_drop")
check "the window is called \"Playing: Beta Tone\"" test "$(xdotool getwindowname "$WID")" = "Playing: Beta Tone"
hears_tone 660 "the dropped song"

# ---- From another folder: its playlist, and the folder remembered. ----
dropped_and_taken "a song of another folder" "$(uri "$other/gamma.mp3")"$'\r\n'
check "the song of the other folder starts" wait_since_mark "device OPEN \"$other/gamma.mp3\"" 10
check "the playlist lists the other folder" wait_line_since_mark "list 45 add gamma.mp3" 5
mark_trace
click 280 130  # the auto-next box saves the settings
check "the settings are written" wait_line_since_mark "settings written" 3
check "the settings remember the other folder" \
    test "$(tail -c +7 "$XDG_CONFIG_HOME/DI3Vavadi/DI3Vavadi.ini")" = "$other/"
click 280 130

# ---- Two files: the first is taken. ----
dropped_and_taken "two files" "# dragged"$'\r\n'"$(uri "$music/alpha.mp3")"$'\r\n'"$(uri "$music/beta.mp3")"$'\r\n'
check "the first of two files starts" wait_since_mark "device OPEN \"$music/alpha.mp3\"" 10
wait_line_since_mark "device play MP3_1 -> 0" 5
sleep 0.5
check "the second is not opened" test "$(since_mark | grep -cF "$music/beta.mp3\"")" -eq 0
hears_tone 440 "the first of two files"

# ---- Names that need escaping. ----
dropped_and_taken "a name with spaces, quotes and a Latin-1 byte" "file://$other/$ODD_URI"$'\r\n'
check "that song starts" wait_since_mark "device OPEN \"$other/$ODD\" Type MPEGVIDEO ALIAS MP3_1 -> 0" 10
check "the window is called \"Playing: Odd Name\"" wait_line_since_mark "title 0 Playing: Odd Name" 5
hears_tone 770 "the song with the odd name"
dropped_and_taken "a name with a newline" "file://$other/two%0Alines.mp3"$'\r\n'
check "that song starts" wait_since_mark "device OPEN \"$other/two\\nlines.mp3\" Type MPEGVIDEO ALIAS MP3_1 -> 0" 10
check "the window is called \"Playing: Two Lines\"" wait_line_since_mark "title 0 Playing: Two Lines" 5

# ---- A FLAC file goes into FLAC mode, as from the dialog. ----
dropped_and_taken "a FLAC file" "$(uri "$music/delta.flac")"$'\r\n'
check "the FLAC file is loaded" wait_line_since_mark "text 2 File:$music/delta.flac" 10
check "FLAC mode disables the step spin" wait_line_since_mark "disable 35" 3
hears_tone 550 "the FLAC file"

# ---- What cannot be played: the dialog's message. ----
# The web address first: it leaves the info line as it is but for the message, and the two
# after it show the scanning notice in between, so that each message is a line of its own.
for what in "a web address|http://example.org/song.mp3" "a folder|$(uri "$other/")" \
    "an unplayable file|$(uri "$music/broken.mp3")"; do
    dropped_and_taken "${what%%|*}" "${what#*|}"$'\r\n'
    check "${what%%|*}: \"$CANT_PLAY\"" wait_line_since_mark "text 2 $CANT_PLAY" 10
done
dropped_and_taken "a song after them" "$(uri "$music/beta.mp3")"$'\r\n'
check "a song plays again" wait_line_since_mark "title 0 Playing: Beta Tone" 10

# ---- A movie goes into movie mode; a song dropped after it ends movie mode. ----
dropped_and_taken "a movie" "$(uri "$films/clip.avi")"$'\r\n'
mw=$(wait_window '(320X240)' 10)
check "the movie window opens, titled with the path and the picture size" \
    test -n "$mw" -a "$(xdotool getwindowname "${mw:-0}" 2>/dev/null)" = "$films/clip.avi (320X240)"
check "the main window is titled for movie mode" wait_line_since_mark "title 0 $MOVIE_TITLE" 10
hears_tone 330 "the movie"
dropped_and_taken "a song in movie mode" "$(uri "$music/alpha.mp3")"$'\r\n'
check "the movie window closes" window_gone '(320X240)' 10
check "the song plays" wait_line_since_mark "title 0 Playing: Alpha Tone" 10

# ---- Waits for the user: drops are refused, and not carried out later. ----
refused_while() {  # refused_while WHAT
    mark_trace
    drop "$(uri "$music/beta.mp3")"$'\r\n'
    check "$1: the drop is refused ($DROPPED)" test "$DROP_RC" = 3 -a "$DROPPED" = refused
}
not_loaded_after() {  # not_loaded_after WHAT
    sleep 1  # a few passes of the main loop
    check "$1: the refused drop was not carried out" test "$(since_mark | grep -c '^device OPEN ')" -eq 0
}
click 13 104
about=$(wait_window '^Information$' 5) || die "no About box"
refused_while "the About box"
"$XTOOL" close "$about"
wait_trace "window 1 close" 3 || die "the About box did not close"
not_loaded_after "the About box"

# The GTK chooser runs GTK's own loop and throws away what the player's windows are sent meanwhile:
# the drag is never answered, and a file manager gives it up when it is let go.
click 332 131
dialog=$(wait_window '^Choose File$' 10) || die "the load dialog did not show"
mark_trace
printf '%s\r\n' "$(uri "$music/beta.mp3")" >"$WORK/list"
DROPPED=$("$DROPPER" "$WID" "$WORK/list" 5 2>&1)
DROP_RC=$?
check "the load dialog: the drop is not taken ($DROPPED)" \
    bash -c '[ "$1" = 3 -a "$2" = refused ] || [ "$1" = 4 -a "$2" = unanswered ]' _ "$DROP_RC" "$DROPPED"
sleep 0.5
xdotool mousemove --window "$dialog" 400 300 click 1
sleep 0.3
xdotool key Escape
wait_line_since_mark "dialog Choose File -> " 5 || die "the load dialog was not cancelled"
not_loaded_after "the load dialog"

dropped_and_taken "a broken movie" "$(uri "$films/broken.avi")"$'\r\n'
error=$(wait_window '^Error$' 10) || die "no \"Error\" box for the broken movie"
check "a broken movie gets the Load Movie dialog's message" \
    wait_line_since_mark "message Error Can't load the movie..." 3
refused_while "the message box"
"$XTOOL" close "$error"
window_gone '^Error$' 5 || die "the \"Error\" box did not close"
not_loaded_after "the message box"

dropped_and_taken "a song after the waits" "$(uri "$music/beta.mp3")"$'\r\n'
check "after the waits a drop plays again" wait_line_since_mark "title 0 Playing: Beta Tone" 10
