#!/usr/bin/env bash
# What the desktop's media controls say about the song playing, read by a bus client as a
# panel reads it: title, artists, album, track number and cover art from an MP3's ID3v2 tag with
# a picture, an Ogg file's comments, an Ogg file whose picture of 5 MB spans more than 64 pages,
# a FLAC file's comments and picture (in FLAC mode), and the file name without its ending for a
# WAVE file without tags. The cover art is a file in the cache folder with the picture's very
# bytes. The window title keeps showing the ID3v1 title. FLAC files at 96 and 48 kHz, one with
# an ID3v2 tag before its FLAC marker and one in an Ogg stream, have their own length, and a
# position asked for is where the sound goes.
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
mkdir -p "$music"/{mp3,ogg,bigogg,flac,flac96,wav}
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

# The large cover: the small PNG and 5 MB that do not compress, as a FLAC picture block in the
# METADATA_BLOCK_PICTURE comment (base64), written from a file: it is too long for an argument.
{ cat "$WORK/cover.png"; head -c 5000000 /dev/urandom; } >"$WORK/big.png"
python3 - "$WORK/big.png" "$WORK/bigblock.bin" <<'PY' || die "no picture block"
import struct, sys
picture = open(sys.argv[1], "rb").read()
mime, what = b"image/png", b"front"
block = struct.pack(">II", 3, len(mime)) + mime + struct.pack(">I", len(what)) + what
block += struct.pack(">IIIII", 16, 16, 24, 0, len(picture)) + picture
open(sys.argv[2], "wb").write(block)
PY
oggenc -Q -t "Wide Tone" -a "Bo" -l "Panorama" -N 9 -o "$music/bigogg/wide.ogg" "$WORK/tone.wav" \
    && echo "METADATA_BLOCK_PICTURE=$(base64 -w0 "$WORK/bigblock.bin")" >"$WORK/comments.txt" \
    && vorbiscomment -a -c "$WORK/comments.txt" "$music/bigogg/wide.ogg" || die "oggenc or vorbiscomment failed"

# FLAC at 96 kHz behind an ID3v2 tag (its title "High Tone"), and FLAC at 48 kHz in an Ogg stream.
sox -n -r 96000 -c 2 -b 16 "$WORK/tone96.wav" synth 20 sine 440 vol 0.5 2>/dev/null
sox -n -r 48000 -c 2 -b 16 "$WORK/tone48.wav" synth 20 sine 440 vol 0.5 2>/dev/null
flac -s -f -o "$WORK/plain96.flac" "$WORK/tone96.wav" 2>/dev/null || die "flac failed"
python3 - "$WORK/plain96.flac" "$music/flac96/high.flac" <<'PY' || die "no ID3v2 tag"
import sys
text = b"\x00High Tone"
frame = b"TIT2" + len(text).to_bytes(4, "big") + b"\x00\x00" + text
tag = b"ID3\x03\x00\x00" + bytes([0, 0, 0, len(frame)]) + frame
open(sys.argv[2], "wb").write(tag + open(sys.argv[1], "rb").read())
PY
flac -s -f --ogg -T "TITLE=Ogg Tone" -o "$music/flac96/ogg48.flac" "$WORK/tone48.wav" 2>/dev/null || die "flac --ogg failed"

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
# Waits until the controls describe FILE (by TITLE, when given: the tags come a pass or two
# after the song, read away from the main loop); leaves the Metadata in $WORK/meta.
describes() {  # describes FILE [TITLE]
    local url
    url="file://$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1]))' "$1")"
    for _ in $(seq 50); do
        metadata >"$WORK/meta"
        [ "$(field xesam:url)" = "$url" ] && [ -z "${2:-}" -o "$(field xesam:title)" = "${2:-}" ] && return 0
        sleep 0.2
    done
    cat "$WORK/meta"
    return 1
}
open_uri() { busctl --user --timeout=5 call $NAME $OBJ $PLAYER_IF OpenUri s "file://$1" >/dev/null; }
player_call() { busctl --user --timeout=5 call $NAME $OBJ $PLAYER_IF "$@" >/dev/null; }
position() { busctl --user --timeout=2 get-property $NAME $OBJ $PLAYER_IF Position | awk '{print $2}'; }
# The position once it is no longer WAS plus the play time since (up to 2 s).
moved_from() {  # moved_from WAS
    local start=$(now_ms) at
    for _ in $(seq 20); do
        at=$(position)
        [ -n "$at" ] && { [ "$at" -lt "$1" ] || [ "$at" -gt $(($1 + ($(now_ms) - start + 300) * 1000)) ]; } && break
        sleep 0.1
    done
    echo "$at"
}

expect() {  # expect WHAT KEY VALUE
    local got; got=$(field "$2")
    check "$1: $2 is \"$3\" (got \"$got\")" test "$got" = "$3"
}

write_settings 100 0 "$music/mp3/"
start_player "$music/mp3/morning.mp3"

# The MP3: ID3v2 with a picture; no ID3v1 tag, so the window title stays the player's own.
check "the MP3 is described" describes "$music/mp3/morning.mp3" "Morning Tone"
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
check "the Ogg file is described" describes "$music/ogg/evening.ogg" "Evening Tone"
expect "Ogg" xesam:title "Evening Tone"
expect "Ogg" xesam:artist "Bo|Cy"
expect "Ogg" xesam:album "Dusk"
expect "Ogg" xesam:trackNumber 2
expect "Ogg" mpris:artUrl ""

# The Ogg file with a picture of 5 MB: its comment packet runs over more than 64 pages.
open_uri "$music/bigogg/wide.ogg"
check "the Ogg file with a large picture is described" describes "$music/bigogg/wide.ogg" "Wide Tone"
expect "large Ogg" xesam:title "Wide Tone"
expect "large Ogg" xesam:artist "Bo"
expect "large Ogg" xesam:album "Panorama"
expect "large Ogg" xesam:trackNumber 9
for _ in $(seq 25); do metadata >"$WORK/meta"; [ -n "$(field mpris:artUrl)" ] && break; sleep 0.2; done
art=$(field mpris:artUrl)
check "large Ogg: the cover art file holds the 5 MB picture ($art)" cmp -s "${art#file://}" "$WORK/big.png"

# The FLAC file plays in FLAC mode; the same picture is the same cache file.
open_uri "$music/flac/noon.flac"
check "the FLAC file is described" describes "$music/flac/noon.flac" "Noon Tone"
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
check "the WAVE file is described" describes "$music/wav/plain tone.wav" "plain tone"
expect "WAVE" xesam:title "plain tone"
for key in xesam:artist xesam:album xesam:trackNumber mpris:artUrl; do expect "WAVE" $key ""; done

# FLAC files at other rates, in FLAC mode: 20 s long, and a position asked for is where the
# sound stands.
for song in "high.flac:High Tone" "ogg48.flac:Ogg Tone"; do
    file="$music/flac96/${song%%:*}" title=${song#*:}
    open_uri "$file"
    check "$title is described" describes "$file" "$title"
    expect "$title" mpris:length 20000000
    # The call returns before the loop's next pass acts on it; the sound plays on meanwhile, so
    # it stands a little past the position asked for.
    was=$(position)
    player_call SetPosition ox "$(field mpris:trackid)" 10000000
    at=$(moved_from "$was")
    check "$title: SetPosition to 10 s puts the sound at 10 s (at $at us)" near "$at" 10700000 750000
    was=$at
    player_call Seek x 5000000
    at=$(moved_from "$was")
    check "$title: Seek on by 5 s moves the sound on by 5 s (from $was to $at us)" near "$((at - was))" 5700000 750000
done

leftovers=$(find "$XDG_CACHE_HOME/orlina-player" -type f | wc -l)
check "two picture files in the cache, nothing half-written beside them (found $leftovers)" test "$leftovers" = 2

# A movie: Load Movie's way, with its window and picture, not the song device playing its sound.
make_movie "$WORK/clip.avi" 160x120 6 660 || die "ffmpeg could not make clip.avi"
open_uri "$WORK/clip.avi"
mw=$(wait_window '(160X120)' 5)
check "a movie opened through the controls gets its movie window" test -n "$mw"
check "the main window is titled for movie mode" \
    wait_trace "title 0 Korvane Orlina Player V0.805 - Movie Modus - Still Experimental" 3
check "the song device never opened the movie" test "$(trace_count "OPEN \"$WORK/clip.avi\"")" -eq 0
