#!/usr/bin/env bash
# The silence at the sink where auto-next goes from one song to the next: two files of one steady
# tone, played by the player with Auto-next on and by Audacious, one after the other in the same
# run, for each format. Runs inside tests/harness.sh. Prints key=value lines for bench/run:
#   gap_ms_ours_FORMAT= gap_ms_audacious_FORMAT=
# each the longest silent run in ms between the first song's sound and the second's, "none" when
# the second song was never heard, "missing" when Audacious is not installed.
# Usage: gapless_bench.sh PLAYER (GAPLESS_FORMATS="wav flac" measures only those formats)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
player=$(realpath "$1")
# The helpers of the player's binary tests make the songs and the settings file.
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
source "$here/../tests/binary/lib.sh"
source "$here/../tests/binary/binplayback_lib.sh"
trap 'rm -rf "$WORK"' EXIT

# Records the sink for SECONDS while COMMAND runs, stops the command, and prints the gap; "none"
# when the sound lasted no longer than MIN_SPAN seconds (the second song never came).
gap_while() {  # gap_while SECONDS MIN_SPAN COMMAND...
    local secs=$1 min_span=$2; shift 2
    local recording="$WORK/sink.raw"
    parec -d nullsink.monitor --format=s16le --rate=44100 --channels=2 --raw --latency-msec=20 2>/dev/null |
        head -c $((secs * 44100 * 4)) >"$recording" &
    local recorder=$!
    sleep 0.3
    "$@" >/dev/null 2>&1 &
    local pid=$!
    wait "$recorder"
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    local gap span
    read -r gap span < <(python3 "$here/../tests/binary/sink_gap.py" "$recording")
    if [ "$gap" = none ] || awk -v s="$span" -v m="$min_span" 'BEGIN { exit !(s <= m) }'; then
        echo none
    else
        echo "$gap"
    fi
}

# Audacious with a configuration of its own, made fresh: nothing of the user's is read or written.
audacious_fresh() {
    local home="$WORK/audacious-home"
    rm -rf "$home"
    mkdir -p "$home"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
        audacious -H -q "$@"
}

for ext in ${GAPLESS_FORMATS:-wav mp3 ogg flac}; do
    folder="$WORK/$ext"
    mkdir -p "$folder"
    make_song "$folder/a.$ext" 440 3
    make_song "$folder/b.$ext" 440 3
    # Song volume 100, Auto-next on, the folder as the last one.
    export XDG_CONFIG_HOME="$WORK/config-$ext"
    write_settings 100 1 "$folder/"
    # The first song sounds for at most its 3 s (from the command line a song starts 1 s in, a
    # FLAC file at 0): more than 3.5 s of sound means the next one was heard.
    echo "gap_ms_ours_$ext=$(gap_while 8 3.5 "$player" "$folder/a.$ext")"
    if command -v audacious >/dev/null; then
        echo "gap_ms_audacious_$ext=$(gap_while 8 3.5 audacious_fresh "$folder/a.$ext" "$folder/b.$ext")"
    else
        echo "gap_ms_audacious_$ext=missing"
    fi
done
