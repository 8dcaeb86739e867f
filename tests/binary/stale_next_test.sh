#!/usr/bin/env bash
# What follows a song is what its folder holds when the song ends, although the next song was
# made ready earlier: a song copied in before the prepared one, the prepared file removed, or
# rewritten with other sound. Each song has a tone of its own, so that a fragment of the stale
# song would be heard at the sink. MP3 songs go through the song device; FLAC files through FLAC
# mode's own sound.
# Usage (inside tests/harness.sh): stale_next_test.sh PLAYER XTOOL
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/binplayback_lib.sh"
setup_test "$1" "$2"
keep_sink_volume
pactl set-sink-volume @DEFAULT_SINK@ 100%

# 03 plays 440 Hz and the prepared 05 990 Hz; the song that must follow plays 660 Hz, and is long
# enough that nothing after it is heard in the recording.
PLAYING=440 STALE=990 RIGHT=660

# change_folder ACTION FOLDER EXT: what happens to the folder while 03 plays.
change_folder() {
    case "$1" in
        copied_in) make_song "$WORK/04.$3" "$RIGHT" 6 && cp "$WORK/04.$3" "$2/04.$3" ;;
        removed) rm "$2/05.$3" ;;
        rewritten) make_song "$WORK/05.$3" "$RIGHT" 6 && cp "$WORK/05.$3" "$2/05.$3" ;;
    esac
}

# One row a case: the songs' type, what happens to the folder, and the trace line that tells the
# prepared song is ready ("-": FLAC mode's file is decoded within a second of the start).
while read -r ext action ready; do
    what="$ext, a song $action"
    folder="$WORK/$ext-$action"
    mkdir -p "$folder"
    make_song "$folder/03.$ext" "$PLAYING" 4
    make_song "$folder/05.$ext" "$STALE" 3
    # After the removal, 06 follows 03.
    [ "$action" = removed ] && make_song "$folder/06.$ext" "$RIGHT" 6
    write_settings 100 1 "$folder/"
    start_player "$folder/03.$ext"
    MARK=0
    if [ "$ready" = - ]; then
        sleep 1
    else
        check "$what: 05 is made ready to follow 03" wait_since_mark "${ready/NEXT/05.$ext}" 5
    fi
    change_folder "$action" "$folder" "$ext"
    # 03 has at most about 3 s left (an MP3 from the command line starts 1 s in): the recording
    # holds its end and the start of the song after it.
    record_sink 5 "$WORK/heard.raw"
    heard=$(python3 "$(dirname "$0")/tone_runs.py" "$WORK/heard.raw" "$PLAYING" "$STALE" "$RIGHT")
    check "$what: 03 is followed by the folder's next song, and nothing of the stale 05 is heard ($heard)" \
        test "$(sed 's/:[0-9.]*//g' <<<"$heard")" = "$PLAYING $RIGHT"
    kill "$PLAYER_PID"
    wait "$PLAYER_PID" 2>/dev/null || true
done <<'CASES'
mp3 copied_in prepare MP3_1 "NEXT" -> 1
flac copied_in -
flac removed -
flac rewritten -
CASES
