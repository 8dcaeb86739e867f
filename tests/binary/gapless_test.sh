#!/usr/bin/env bash
# Auto-next without a gap: two songs of two tones, and the sink records the first song's tone,
# then the second song's, once each and with no silence where they join, for WAVE, MP3 and Ogg
# songs and for FLAC files in FLAC mode; a replay of the first song or a fragment of a song in
# the wrong place would show as another run of a tone. The commands the player sends for
# auto-next are the same as without the preparation. Unchecking Auto-next drops the prepared
# song: the song ends and stays stopped, as it always did.
# Usage (inside tests/harness.sh): gapless_test.sh PLAYER XTOOL
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/binplayback_lib.sh"
setup_test "$1" "$2"

# A silent run up to this long is no audible gap (a loaded machine may let the output run dry
# for a moment); the time auto-next took before the preparation was about 100 ms.
MAX_GAP_MS=10

# What auto-next sends once the song has played out: the loader's sequence, whatever the device
# prepared.
expected_sequence() {  # expected_sequence NEXT LENGTH_MS
    cat <<SEQ
device status MP3_1 mode -> 0 "stopped"
device close MP3_1 -> 0
device OPEN "$1" Type MPEGVIDEO ALIAS MP3_1 -> 0
device status MP3_1 length -> 0 "$2"
device SetAudio MP3_1 volume to 1000 -> 0
device set MP3_1 Speed 1000 -> 0
device play MP3_1 -> 0
device status MP3_1 mode -> 0 "playing"
SEQ
}

# The tones of the two songs.
FREQ_A=440
FREQ_B=660

# Checks that a recording of the join holds the first tone, then the second for at least
# MIN_B seconds, and nothing else.
one_join() {  # one_join WHAT RECORDING MIN_B
    local tones
    tones=$(python3 "$(dirname "$0")/sink_tones.py" "$2" $FREQ_A $FREQ_B)
    check "$1: the first song's tone, then the second's, once each (heard $tones)" \
        test "$(sed 's/:[0-9.]*//g' <<<"$tones")" = "A B"
    check "$1: the second song plays on for at least $3 s (heard $tones)" \
        less_than "$3" "$(sed -n 's/.*B:\([0-9.]*\)$/\1/p' <<<"$tones")"
}

# The device lines from the first "stopped" after the mark, as many as the expected sequence has.
auto_next_sequence() {
    since_mark | grep '^device ' | sed -n '/^device status MP3_1 mode -> 0 "stopped"$/,$p' | head -8
}

for ext in wav mp3 ogg; do
    folder="$WORK/$ext"
    mkdir -p "$folder"
    make_song "$folder/a.$ext" $FREQ_A 3
    make_song "$folder/b.$ext" $FREQ_B 3
    write_settings 100 1 "$folder/"
    start_player "$folder/a.$ext"
    MARK=0
    check "$ext: the first song plays" wait_line_since_mark "device play MP3_1 -> 0" 5
    # The command-line start plays from 1 s in: the join comes about 2 s later.
    record_sink 4 "$WORK/join.raw"
    read -r gap span < <(python3 "$(dirname "$0")/sink_gap.py" "$WORK/join.raw")
    check "$ext: auto-next started the second song" wait_since_mark "device OPEN \"b.$ext\"" 5
    # 2 s of the first song are left when the recording starts: more sound holds the join.
    check "$ext: the sink plays on past the first song (${span} s of sound)" less_than 2.5 "$span"
    check "$ext: no silence where the songs join (longest ${gap} ms)" less_than "$gap" "$MAX_GAP_MS"
    one_join "$ext" "$WORK/join.raw" 1.5
    length=$(grep -m1 '^device status MP3_1 length' "$TRACE" | sed 's/.*"\(.*\)"/\1/')
    check "$ext: auto-next sends the loader's commands, as always" \
        test "$(auto_next_sequence)" = "$(expected_sequence "b.$ext" "$length")"
    kill "$PLAYER_PID"
    wait "$PLAYER_PID" 2>/dev/null
done

# FLAC mode plays a FLAC file from its start, without the song device: the next file's samples
# follow on the same stream, and the window then shows that file.
folder="$WORK/flac"
mkdir -p "$folder"
make_song "$folder/a.flac" $FREQ_A 3
make_song "$folder/b.flac" $FREQ_B 3
write_settings 100 1 "$folder/"
start_player "$folder/a.flac"
MARK=0
record_sink 5 "$WORK/join.raw"
read -r gap span < <(python3 "$(dirname "$0")/sink_gap.py" "$WORK/join.raw")
# At most 2.5 s of the first file are left when the recording starts.
check "flac: the sink plays on past the first file (${span} s of sound)" less_than 3 "$span"
check "flac: no silence where the files join (longest ${gap} ms)" less_than "$gap" "$MAX_GAP_MS"
one_join "flac" "$WORK/join.raw" 1.5
check "flac: the window shows the second file" wait_since_mark "text 2 File:b.flac" 2
check "flac: no song device is used" test "$(trace_count 'device OPEN')" -eq 0
kill "$PLAYER_PID"
wait "$PLAYER_PID" 2>/dev/null

# Auto-next unchecked while the song plays: the prepared song is dropped, the song plays out and
# stays stopped at 0, and the sink falls silent.
folder="$WORK/wav"
write_settings 100 1 "$folder/"
start_player "$folder/a.wav"
MARK=0
check "unchecked: the first song plays" wait_line_since_mark "device play MP3_1 -> 0" 5
check "unchecked: the next song is prepared" wait_since_mark 'prepare MP3_1 "b.wav" -> 1' 5
mark_trace
click 280 130
check "unchecked: AutoNextCheck reports its click" wait_since_mark "event 13100 19 0" 2
check "unchecked: the prepared song is dropped" wait_line_since_mark "prepare MP3_1 dropped" 2
check "unchecked: the song ends and is stopped" wait_line_since_mark "device Seek MP3_1 to 0 -> 0" 5
record_sink 1 "$WORK/after.raw"
check "unchecked: the sink is silent after the end (rms $(tone_rms "$WORK/after.raw"))" \
    less_than "$(tone_rms "$WORK/after.raw")" 0.005
check "unchecked: no other song is opened" test "$(since_mark | grep -c '^device OPEN')" -eq 0
