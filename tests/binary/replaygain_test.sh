#!/usr/bin/env bash
# ReplayGain in the real player, chosen in the options file and heard at the sink: a song without
# gain, then one with a track gain opened by auto-next at that gain from its first sound, then one
# of the same gain that follows it without a gap (prepared, and still at the gain); in FLAC mode a
# file with an album gain following one without. Then chosen in the menu of a frame spot, with no
# options file before: Track brings the song playing down to its gain, and Off back. Levels are
# compared with the song without gain (or the song itself with ReplayGain off), within 0.5 dB.
# Usage (inside tests/harness.sh): replaygain_test.sh PLAYER XTOOL
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/binplayback_lib.sh"
setup_test "$1" "$2"
keep_sink_volume

OPTIONS="$XDG_CONFIG_HOME/DI3Vavadi/options"
# The level of a recording against another's, in dB.
db() { awk -v a="$1" -v b="$2" 'BEGIN { if (a <= 0 || b <= 0) print "none"; else printf "%.2f", 20 * log(a / b) / log(10) }'; }
level_of() {  # level_of NAME: records a second of the sink and prints its RMS
    record_sink 1 "$WORK/$1.raw"
    tone_rms "$WORK/$1.raw"
}

sox -n -r 44100 -c 2 -b 16 "$WORK/tone.wav" synth 3 sine 440 vol 0.5 2>/dev/null
# The first song is started a second in, as every song from the command line: it lasts longer.
sox -n -r 44100 -c 2 -b 16 "$WORK/long.wav" synth 5 sine 440 vol 0.5 2>/dev/null
music="$WORK/music"
mkdir -p "$music"
oggenc -Q -o "$music/a.ogg" "$WORK/long.wav" || die "oggenc failed"
for name in b c; do oggenc -Q -o "$music/$name.ogg" "$WORK/tone.wav" || die "oggenc failed"; done
vorbiscomment -w -t "REPLAYGAIN_TRACK_GAIN=-6.00 dB" -t "REPLAYGAIN_ALBUM_GAIN=-2.00 dB" "$music/b.ogg"
vorbiscomment -w -t "replaygain_track_gain=-6.00 dB" "$music/c.ogg"
write_settings 100 1 "$music/"
printf 'replaygain=track\n' >"$OPTIONS"

# ---- Songs on the song engine, track mode. ----
start_player "$music/a.ogg"
check "the song without gain plays" wait_trace "device play MP3_1" 5
sleep 1
plain=$(level_of a)
check "... and is heard (rms $plain)" less_than 0.05 "$plain"
check "auto-next opens the song with a gain" wait_trace "b.ogg\" Type MPEGVIDEO" 6
check "... which was not prepared: its gain differs from the song before" \
    test "$(grep -c 'prepare MP3_1 "b.ogg" -> 1' "$TRACE")" = 0
sleep 0.5
d=$(db "$(level_of b)" "$plain")
check "it plays at its track gain, -6 dB (heard $d dB)" near "$d" -6 0.5
check "the song of the same gain is prepared to follow" wait_trace 'prepare MP3_1 "c.ogg" -> 1' 3
check "... and follows" wait_trace "c.ogg\" Type MPEGVIDEO" 5
sleep 0.7
d=$(db "$(level_of c)" "$plain")
check "it plays at the same gain, its own, -6 dB (heard $d dB)" near "$d" -6 0.5
"$XTOOL" close "$WID"
wait_exit "$PLAYER_PID" 5 >/dev/null

# ---- FLAC mode, album mode: a file without gain, then one with an album gain. ----
flacs="$WORK/flacs"
mkdir -p "$flacs"
flac -s -f -o "$flacs/a.flac" "$WORK/long.wav" 2>/dev/null
flac -s -f -o "$flacs/b.flac" "$WORK/tone.wav" 2>/dev/null
metaflac --set-tag="REPLAYGAIN_TRACK_GAIN=-6.00 dB" --set-tag="REPLAYGAIN_ALBUM_GAIN=-3.00 dB" "$flacs/b.flac"
write_settings 100 1 "$flacs/"
printf 'replaygain=album\n' >"$OPTIONS"
start_player "$flacs/a.flac"
sleep 1
plain=$(level_of flac-a)
check "the FLAC file without gain is heard (rms $plain)" less_than 0.05 "$plain"
sleep 3.8
d=$(db "$(level_of flac-b)" "$plain")
check "the next FLAC file follows at its album gain, -3 dB (heard $d dB)" near "$d" -3 0.5
"$XTOOL" close "$WID"
wait_exit "$PLAYER_PID" 5 >/dev/null

# ---- Chosen in the menu: no options file, a song with a track gain plays at its own level;
# ReplayGain > Track, chosen with the keys from the menu of a frame spot, brings it down to its
# gain while it plays, and Off brings it back. ----
rm -f "$OPTIONS"
menu_music="$WORK/menu"
mkdir -p "$menu_music"
sox -n -r 44100 -c 2 -b 16 "$WORK/menu-tone.wav" synth 20 sine 440 vol 0.5 2>/dev/null
oggenc -Q -o "$menu_music/tagged.ogg" "$WORK/menu-tone.wav" || die "oggenc failed"
vorbiscomment -w -t "REPLAYGAIN_TRACK_GAIN=-6.00 dB" -t "REPLAYGAIN_ALBUM_GAIN=-2.00 dB" "$menu_music/tagged.ogg"
write_settings 100 0 "$menu_music/"
start_player "$menu_music/tagged.ogg"
check "menu: the tagged song plays" wait_trace "device play MP3_1" 5
sleep 1
own=$(level_of menu-off)
check "menu: without an options file it is heard at its own level (rms $own)" less_than 0.05 "$own"
# Its row's number depends on how many outputs the server lists: the choice is known by its text.
choose_in_menu() {  # choose_in_menu TEXT KEY...: opens the menu on a frame spot, then the keys
    local text=$1
    shift
    mark_trace
    click 430 100 3
    wait_since_mark "menu 0 " 3 || return 1
    xdotool key "$@"
    local end=$((SECONDS + 3))
    while [ $SECONDS -le $end ]; do
        since_mark | grep -qxE "menu chosen [0-9]+ $text" && return 0
        sleep 0.1
    done
    since_mark | grep '^menu '
    return 1
}
check "menu: ReplayGain > Track is chosen with the keys" choose_in_menu Track Down Right Down Return
check "... the options file holds replaygain=track" grep -qx "replaygain=track" "$OPTIONS"
# The sound the sink already holds was made at the gain before: it is let through first.
sleep 1.5
d=$(db "$(level_of menu-track)" "$own")
check "the song playing takes its track gain, -6 dB (heard $d dB)" near "$d" -6 0.5
check "menu: ReplayGain > Off is chosen with the keys" choose_in_menu Off Down Right Return
check "... the options file holds replaygain=off" grep -qx "replaygain=off" "$OPTIONS"
sleep 1.5
d=$(db "$(level_of menu-back)" "$own")
check "Off brings the song back to its own level (heard $d dB)" near "$d" 0 0.5
"$XTOOL" close "$WID"
wait_exit "$PLAYER_PID" 5 >/dev/null
