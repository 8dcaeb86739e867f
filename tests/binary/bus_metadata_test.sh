#!/usr/bin/env bash
# What the desktop's media controls say about the song playing, read by a bus client as a
# panel reads it: title, artists, album, track number and cover art from an MP3's ID3v2 tag with
# a picture, an Ogg file's comments, a FLAC file's comments and picture (in FLAC mode), and the
# file name without its ending for a WAVE file without tags. The cover art is a file in the
# cache folder with the picture's very bytes. The window title keeps showing the ID3v1 title.
# A movie opened through the controls opens as a movie, in its window, and not as a song.
# Usage (inside tests/harness.sh): bus_metadata_test.sh PLAYER XTOOL
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/binplayback_lib.sh"
source "$(dirname "$0")/binflacmovie_lib.sh"
setup_test "$1" "$2"

start_session_bus
export XDG_CACHE_HOME="$WORK/cache"

NAME=org.mpris.MediaPlayer2.orlina
OBJ=/org/mpris/MediaPlayer2
PLAYER_IF=org.mpris.MediaPlayer2.Player

# The songs, each in a folder of its own, made from a tone and tagged by the usual tools.
music="$WORK/music"
mkdir -p "$music"/{mp3,ogg,flac,wav}
sox -n -r 44100 -c 2 -b 16 "$WORK/tone.wav" synth 20 sine 440 vol 0.5 2>/dev/null
ffmpeg -nostdin -v error -y -f lavfi -i color=c=0x3366cc:s=16x16 -frames:v 1 "$WORK/cover.png" \
    || die "ffmpeg made no cover picture"
lame --quiet --id3v2-only --tt "Morning Tone" --ta "Ada Lind" --tl "First Light" --tn 3/12 \
    --ti "$WORK/cover.png" "$WORK/tone.wav" "$music/mp3/morning.mp3" || die "lame failed"
oggenc -Q -t "Evening Tone" -a "Bo" -l "Dusk" -N 2 -o "$music/ogg/evening.ogg" "$WORK/tone.wav" \
    && vorbiscomment -a -t "ARTIST=Cy" "$music/ogg/evening.ogg" || die "oggenc or vorbiscomment failed"
flac -s -f -T "TITLE=Noon Tone" -T "ARTIST=Dee" -T "ALBUM=Zenith" -T "TRACKNUMBER=4" \
    -o "$music/flac/noon.flac" "$WORK/tone.wav" 2>/dev/null \
    && metaflac --import-picture-from="3||||$WORK/cover.png" "$music/flac/noon.flac" || die "flac or metaflac failed"
cp "$WORK/tone.wav" "$music/wav/plain tone.wav"

# The Metadata property as lines "key=value" (artists joined by "|").
metadata() {
    busctl --user --timeout=2 --json=short get-property $NAME $OBJ $PLAYER_IF Metadata 2>/dev/null | python3 -c '
import json, sys
data = json.load(sys.stdin)["data"]
for key in sorted(data):
    v = data[key]["data"]
    print(key + "=" + ("|".join(v) if isinstance(v, list) else str(v)))'
}
field() { grep "^$1=" "$WORK/meta" | cut -d= -f2-; }
# Waits until the controls describe FILE; leaves the Metadata in $WORK/meta.
describes() {  # describes FILE
    local url
    url="file://$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1]))' "$1")"
    for _ in $(seq 50); do
        metadata >"$WORK/meta"
        [ "$(field xesam:url)" = "$url" ] && return 0
        sleep 0.2
    done
    cat "$WORK/meta"
    return 1
}
open_uri() { busctl --user --timeout=5 call $NAME $OBJ $PLAYER_IF OpenUri s "file://$1" >/dev/null; }

expect() {  # expect WHAT KEY VALUE
    local got; got=$(field "$2")
    check "$1: $2 is \"$3\" (got \"$got\")" test "$got" = "$3"
}

write_settings 100 0 "$music/mp3/"
start_player "$music/mp3/morning.mp3"

# The MP3: ID3v2 with a picture; no ID3v1 tag, so the window title stays the player's own.
check "the MP3 is described" describes "$music/mp3/morning.mp3"
expect "MP3" xesam:title "Morning Tone"
expect "MP3" xesam:artist "Ada Lind"
expect "MP3" xesam:album "First Light"
expect "MP3" xesam:trackNumber 3
art=$(field mpris:artUrl)
check "MP3: the cover art is a file in the player's cache folder ($art)" \
    bash -c '[[ "$1" == file://"$2"/orlina-player/* ]]' _ "$art" "$XDG_CACHE_HOME"
check "MP3: the cover art file holds the embedded picture" cmp -s "${art#file://}" "$WORK/cover.png"
title=$(xdotool getwindowname "$WID")
check "the window title keeps the ID3v1 rule, not the ID3v2 title ($title)" \
    bash -c '[[ "$1" == "Korvane Orlina Player V0.805"* && "$1" != *Morning* ]]' _ "$title"
mp3_art=$art

# The Ogg file: two ARTIST comments are two artists; it has no picture.
open_uri "$music/ogg/evening.ogg"
check "the Ogg file is described" describes "$music/ogg/evening.ogg"
expect "Ogg" xesam:title "Evening Tone"
expect "Ogg" xesam:artist "Bo|Cy"
expect "Ogg" xesam:album "Dusk"
expect "Ogg" xesam:trackNumber 2
expect "Ogg" mpris:artUrl ""

# The FLAC file plays in FLAC mode; the same picture is the same cache file.
open_uri "$music/flac/noon.flac"
check "the FLAC file is described" describes "$music/flac/noon.flac"
check "the FLAC file plays in FLAC mode, without the song device" \
    test "$(trace_count "OPEN \"$music/flac/noon.flac\"")" -eq 0
expect "FLAC" mpris:length 20000000
expect "FLAC" xesam:title "Noon Tone"
expect "FLAC" xesam:artist "Dee"
expect "FLAC" xesam:album "Zenith"
expect "FLAC" xesam:trackNumber 4
expect "FLAC" mpris:artUrl "$mp3_art"

# The WAVE file without tags: its name without the ending, and nothing else.
open_uri "$music/wav/plain tone.wav"
check "the WAVE file is described" describes "$music/wav/plain tone.wav"
expect "WAVE" xesam:title "plain tone"
for key in xesam:artist xesam:album xesam:trackNumber mpris:artUrl; do expect "WAVE" $key ""; done

leftovers=$(find "$XDG_CACHE_HOME/orlina-player" -type f | wc -l)
check "one picture file in the cache, nothing half-written beside it (found $leftovers)" test "$leftovers" = 1

# A movie: Load Movie's way, with its window and picture, not the song device playing its sound.
make_movie "$WORK/clip.avi" 160x120 6 660 || die "ffmpeg could not make clip.avi"
open_uri "$WORK/clip.avi"
mw=$(wait_window '(160X120)' 5)
check "a movie opened through the controls gets its movie window" test -n "$mw"
check "the main window is titled for movie mode" \
    wait_trace "title 0 Korvane Orlina Player V0.805 - Movie Modus - Still Experimental" 3
check "the song device never opened the movie" test "$(trace_count "OPEN \"$WORK/clip.avi\"")" -eq 0
