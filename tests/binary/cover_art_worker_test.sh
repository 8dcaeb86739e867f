#!/usr/bin/env bash
# The real player keeps a song's cover art away from its main loop, in a folder that stays
# bounded. The picture's write is held (a preloaded rename waits while a gate file exists): the
# media controls still describe the new song and still act on what they are asked; once the
# write goes on, the cover art follows. A folder already holding 200 pictures loses the one used
# longest ago for the new one.
# Usage (inside tests/harness.sh): cover_art_worker_test.sh PLAYER XTOOL HELD_COVER_LIBRARY
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/binplayback_lib.sh"
setup_test "$1" "$2"
HELD_COVER=$(realpath -e "$3") || die "no library $3"
# A sanitizer build wants its runtime first among the preloaded libraries.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

start_session_bus
export XDG_CACHE_HOME="$WORK/cache"
covers="$XDG_CACHE_HOME/orlina-player/cover-art"

NAME=org.mpris.MediaPlayer2.orlina
OBJ=/org/mpris/MediaPlayer2
PLAYER_IF=org.mpris.MediaPlayer2.Player
prop() { busctl --user --timeout=2 get-property $NAME $OBJ $PLAYER_IF "$1" 2>/dev/null; }
# One field of the Metadata property; empty when it is not there.
meta() {
    busctl --user --timeout=2 --json=short get-property $NAME $OBJ $PLAYER_IF Metadata 2>/dev/null | python3 -c '
import json, sys
try:
    print(json.load(sys.stdin)["data"].get(sys.argv[1], {}).get("data", ""))
except ValueError:
    pass' "$1"
}
waits_for() {  # waits_for SECONDS COMMAND...
    local end=$((SECONDS + $1)); shift
    while [ $SECONDS -le $end ]; do "$@" && return 0; sleep 0.2; done
    return 1
}
describes_song() { [ "$(meta xesam:title)" = "Held Tone" ]; }
paused() { [ "$(prop PlaybackStatus)" = 's "Paused"' ]; }
has_art() { [ -n "$(meta mpris:artUrl)" ]; }

music="$WORK/music"
mkdir -p "$music"
sox -n -r 44100 -c 2 -b 16 "$WORK/tone.wav" synth 20 sine 440 vol 0.5 2>/dev/null
ffmpeg -nostdin -v error -y -f lavfi -i color=c=0x993366:s=16x16 -frames:v 1 "$WORK/cover.png" \
    || die "ffmpeg made no cover picture"
lame --quiet --id3v2-only --tt "Held Tone" --ti "$WORK/cover.png" "$WORK/tone.wav" "$music/held.mp3" \
    || die "lame failed"

# 200 pictures from earlier songs, the first one used longest ago.
mkdir -p "$covers"
for i in $(seq 1 200); do printf 'picture %d' "$i" >"$covers/$(printf '%016d' "$i").png"; done
touch -d '3 days ago' "$covers"/*.png
touch -d '5 days ago' "$covers/0000000000000001.png"

touch "$WORK/gate"
write_settings 100 0 "$music/"
ORLINA_HELD_COVER="$WORK/gate" LD_PRELOAD="$HELD_COVER" start_player "$music/held.mp3"
grep -qF "$HELD_COVER" "/proc/$PLAYER_PID/maps" || die "the held rename is not in the player"

check "while its picture is held, the controls describe the song by its tags" waits_for 10 describes_song
check "while its picture is held, the song has no cover art yet" bash -c '! "$@"' _ has_art
busctl --user --timeout=5 call $NAME $OBJ $PLAYER_IF Pause >/dev/null
check "while its picture is held, the player pauses when asked" waits_for 5 paused

rm "$WORK/gate"
check "once the write goes on, the cover art follows" waits_for 10 has_art
art=$(meta mpris:artUrl)
check "the cover art file holds the song's picture ($art)" cmp -s "${art#file://}" "$WORK/cover.png"
check "the folder holds 200 pictures ($(ls -A "$covers" | wc -l))" test "$(ls -A "$covers" | wc -l)" = 200
check "the picture used longest ago went" test ! -e "$covers/0000000000000001.png"
check "the picture used next went not" test -e "$covers/0000000000000002.png"
