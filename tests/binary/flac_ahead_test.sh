#!/usr/bin/env bash
# FLAC mode with Auto-next on decodes the next file while the window goes on answering: with a
# long next file, no pass of the main loop takes much longer than its usual 100 ms (the trace
# tells every pass's length) after Play has the next file prepared again, and the long file
# still follows without a word from the user. A long next file of another rate is turned down on
# its header alone, and the window keeps its pace then too.
# Usage (inside tests/harness.sh): flac_ahead_test.sh PLAYER XTOOL
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/binplayback_lib.sh"
source "$(dirname "$0")/binflacmovie_lib.sh"
setup_test "$1" "$2"
keep_sink_volume
pactl set-sink-volume @DEFAULT_SINK@ 100%

# An idle pass sleeps 101 ms; a decode on the main thread adds 0.15-0.3 s per 3 minutes of CD
# audio. The bound leaves a loaded machine room to be late.
MAX_PASS_MS=150

# The passes traced since the mark: "COUNT LONGEST".
passes_since_mark() { since_mark | awk '$1 == "pass" { n++; if ($2 > m) m = $2 } END { print n + 0, m + 0 }'; }

keeps_pace() {  # keeps_pace WHAT MIN_PASSES
    local count longest
    read -r count longest < <(passes_since_mark)
    check "$1: the loop ran its passes ($count)" at_least "$count" "$2"
    check "$1: no pass took longer than $MAX_PASS_MS ms (longest $longest ms)" less_than "$longest" "$((MAX_PASS_MS + 1))"
}

# ---- A short file followed by 3 minutes of CD audio. ----
folder="$WORK/cd"
mkdir -p "$folder"
make_flac "$folder/01.flac" 440 8
make_flac "$folder/02.flac" 660 180
write_settings 100 1 "$folder/"
start_player "$folder/01.flac"
# Stop forgets the next file, decoded or not, and Play has it decoded again: the passes from
# Play on are measured (the first pass after the start also draws the whole window).
click 92 131
mark_trace
click 38 131
check "Play plays 01 again" wait_since_mark "event 13100 6 " 2
sleep 3
keeps_pace "after Stop and Play" 20
check "the long next file is decoded" wait_since_mark "sound next \"$folder/02.flac\" decoded" 10
check "02 follows 01" wait_since_mark "text 2 File:02.flac" 10
hears_tone 660 "after 01"
kill "$PLAYER_PID"
wait "$PLAYER_PID" 2>/dev/null

# ---- A short file followed by two minutes at 96 kHz and 24 bits. ----
folder="$WORK/wide"
mkdir -p "$folder"
make_flac "$folder/01.flac" 440 3
sox -n -r 96000 -b 24 -c 2 "$WORK/wide.wav" synth 120 sine 660 vol 0.5 2>/dev/null
flac -s -f -o "$folder/02.flac" "$WORK/wide.wav" 2>/dev/null
write_settings 100 1 "$folder/"
start_player "$folder/01.flac"
click 92 131
mark_trace
click 38 131
check "Play plays 01 beside the file of another rate" wait_since_mark "event 13100 6 " 2
check "the next file of another rate is turned down on its header" \
    wait_since_mark "sound next \"$folder/02.flac\" skipped: 96000 Hz, 2 channels, 24 bits" 5
sleep 1.5
keeps_pace "beside a file of another rate" 12
check "the file of another rate is never decoded" test "$(since_mark | grep -c '^sound next .* decoded$')" -eq 0
