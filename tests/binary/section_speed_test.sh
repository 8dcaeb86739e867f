#!/usr/bin/env bash
# The real player's A-B repeat and song speed, heard at the PulseAudio sink: a section set with
# the spin arrows loops while Active is checked and never reaches the tone after B; Stop holds
# until Play; unchecked, the song plays on; a speed of 150 runs the song half as fast again at
# the same pitch. A section the device refuses is tried once, and the song then plays and ends.
# Usage (inside tests/harness.sh): section_speed_test.sh PLAYER XTOOL
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/binplayback_lib.sh"
setup_test "$1" "$2"

music="$WORK/music"
mkdir -p "$music"
# 440 Hz up to 3 s, then 1500 Hz: hearing 1500 Hz means playback went past 3 s.
make_two_tone_song "$music/section.wav" 440 3 1500 5
# 440 and 660 Hz in turns of 0.5 s: the time between changes at the sink tells the speed.
make_clock_song "$music/speed.wav" 14 0.5 440 660

# Loud windows above 1000 Hz in a recording, in half seconds.
high_windows() {  # high_windows FILE SECONDS
    local n=0 t r
    for t in $(seq 0 0.5 "$(awk -v s="$2" 'BEGIN { print s - 0.5 }')"); do
        r=$(window_rms "$1" "$t" 0.5 1000)
        awk -v r="$r" 'BEGIN { exit !(r > 0.05) }' && n=$((n + 1))
    done
    echo "$n"
}

write_settings 100 0 "$music/"
start_player "$music/section.wav"
MARK=0
check "the song plays" wait_line_since_mark "device play MP3_1 -> 0" 3
length=$(sed -n 's/^device status MP3_1 length -> 0 "\([0-9]*\)"$/\1/p' "$TRACE" | head -1)
echo "song length: $length ms"
check "the song is 8 s long" test "$length" = 8000
click 13 134
check "the window grows to the advanced view" wait_trace "window 0 resize" 2

# B down from the song's end to 2 s, one second a click; A down stays at 0.
for _ in 1 2 3 4 5 6; do
    mark_trace
    click 136 195
    wait_since_mark "event 13100 27 -1" 2 || die "RepeatBSpin's down arrow reported nothing"
done
b_text=$(grep '^text 27 ' "$TRACE" | tail -1 | cut -d' ' -f3-)
check "B shows 2 s after six steps down ('$b_text')" test "$b_text" = "00:00:02"
mark_trace
click 66 195
check "RepeatASpin's down arrow reports a step down" wait_since_mark "event 13100 26 -1" 2
check "A stays at 0" test "$(grep '^text 26 ' "$TRACE" | tail -1)" = "text 26 00:00:00"

# Active: the section from 0 to B loops and the tone after 3 s is never heard.
mark_trace
click 195 192
check "Active plays the section 0 to 2000" wait_line_since_mark "device play MP3_1 from 0 to 2000 -> 0" 2
record_sink 7 "$WORK/section.raw"
# A round ends when the shown position has reached B and the section is sent again; a section
# sent again before that makes playback jump back to A early. (The worker's command is written
# to the trace once it has been carried out, after positions read meanwhile: hence the highest
# position between two sends, not the last.)
read -r rounds early < <(since_mark | awk '
    /^state 3 / { if ($3 > top) top = $3 }
    $0 == "device play MP3_1 from 0 to 2000 -> 0" { if (n++) { if (top >= 1500) good++; else bad++ } top = 0 }
    END { print good + 0, bad + 0 }')
check "the section loops: $rounds rounds from A to B in 7 s" test "$rounds" -ge 2
check "the section is sent again only once playback reached B ($early times before)" test "$early" -eq 0
check "the section never reaches the later tone" test "$(high_windows "$WORK/section.raw" 7)" -eq 0
check "the section plays its own tone" near "$(tone_freq "$WORK/section.raw")" 440 15
max_position=$(since_mark | sed -n '/^device play MP3_1 from 0 to 2000/,$ s/^state 3 //p' | sort -n | tail -1)
check "the position never passes B (at most $max_position)" awk -v p="$max_position" 'BEGIN { exit !(p != "" && p <= 2050) }'

# Stop while Active: silence until Play, which starts the song again and the section with it.
mark_trace
click 92 131
check "Stop stops the song" wait_line_since_mark "device stop MP3_1 -> 0" 2
sleep 0.3
record_sink 2 "$WORK/stopped.raw"
check "stopped, the sink stays silent (rms $(tone_rms "$WORK/stopped.raw"))" less_than "$(tone_rms "$WORK/stopped.raw")" 0.005
check "no section is sent while stopped" \
    test "$(since_mark | sed -n '/^device stop MP3_1 -> 0$/,$p' | grep -c 'from 0 to 2000')" -eq 0
mark_trace
click 38 131
check "Play starts the song from its beginning" wait_line_since_mark "device play MP3_1 from 0 -> 0" 2
check "and the section is sent again at B" wait_line_since_mark "device play MP3_1 from 0 to 2000 -> 0" 4

# Unchecked: play goes on from where it is, past B and into the later tone.
mark_trace
click 195 192
check "clearing Active sends play" wait_line_since_mark "device play MP3_1 -> 0" 2
record_sink 5 "$WORK/after.raw"
check "the later tone is heard after clearing Active" test "$(high_windows "$WORK/after.raw" 5)" -ge 1
check "the position passes B" bash -c "tail -n +$((MARK + 1)) '$TRACE' | sed -n 's/^state 3 //p' | awk '\$1 > 3000 { f = 1 } END { exit !f }'"
check "no section is sent after clearing Active" test "$(since_mark | grep -c 'from 0 to 2000')" -eq 0

# Speed: the next song at 100, then at 150 typed into SpeedSpin.
mark_trace
click 252 131
check "Next opens the speed song" wait_since_mark 'device OPEN "speed.wav" Type MPEGVIDEO ALIAS MP3_1 -> 0' 5
check "Next sends the normal speed" wait_since_mark "device set MP3_1 Speed 1000 -> 0" 1
wait_line_since_mark "device play MP3_1 -> 0" 2
sleep 0.3
record_sink 3 "$WORK/normal.raw"
read -r normal low high < <(clock_reading "$WORK/normal.raw" 440 660)
echo "speed 100: the tone changes every $normal s ($low and $high Hz)"
check "at speed 100 the song plays in real time" near "$normal" 0.5 0.03
mark_trace
click 20 240
xdotool key ctrl+a
xdotool type --delay 50 150
check "typing 150 sends speed 1500" wait_since_mark "device set MP3_1 Speed 1500 -> 0" 2
check "SpeedSlider follows the typed speed" wait_since_mark "state 43 150" 1
sleep 0.3
p1=$(last_position); t1=$(now_ms)
record_sink 3 "$WORK/fast.raw"
p2=$(last_position); t2=$(now_ms)
read -r fast low high < <(clock_reading "$WORK/fast.raw" 440 660)
echo "speed 150: the tone changes every $fast s ($low and $high Hz)"
check "speed 150 plays 1.5 times as fast as speed 100" \
    awk -v n="$normal" -v f="$fast" 'BEGIN { exit !(f > 0 && n / f > 1.4 && n / f < 1.6) }'
check "the pitch stays at 440 Hz at speed 150" near "$low" 440 15
check "the pitch stays at 660 Hz at speed 150" near "$high" 660 15
# The shown position is read once a pass, so only a wide bound holds on a busy machine.
check "the position shown runs ahead of the clock: $((p2 - p1)) ms in $((t2 - t1)) ms" \
    awk -v d="$((p2 - p1))" -v t="$((t2 - t1))" 'BEGIN { exit !(d > 1.2 * t) }'

# Sections the device refuses: B past the song's end (A at 5 s, B down with a step of 2 s gives
# A + 2 s = 7 s in a 6 s song) and A below 0 (B at 1 s, A up with a step of 2 s gives B - 2 s).
# The section is tried once; the song then plays to its end and stops there, without a worker
# sending the refused section again pass after pass.
make_song "$music/short.wav" 440 6
refused_section() {  # refused_section WHAT FROM TO CLICKS...
    local what=$1 from=$2 to=$3; shift 3
    start_player "$music/short.wav"
    MARK=0
    wait_line_since_mark "device play MP3_1 -> 0" 3 || die "$what: the song did not start"
    click 13 134
    wait_trace "window 0 resize" 2 || die "$what: the window did not grow to the advanced view"
    local xy
    for xy in "$@"; do click ${xy/,/ }; done
    mark_trace
    click 195 192
    check "$what: Active sends the section from $from to $to, which is refused" \
        wait_since_mark "device play MP3_1 from $from to $to -> " 2
    check "$what: the song plays on" test "$(since_mark | grep -c '^device play MP3_1 from .* -> 0$')" -eq 0
    check "$what: the song ends and waits at its start" wait_line_since_mark "device Seek MP3_1 to 0 -> 0" 8
    sleep 1
    check "$what: the section was tried once ($(since_mark | grep -c "from $from to $to") times)" \
        test "$(since_mark | grep -c "from $from to $to")" -eq 1
    record_sink 1 "$WORK/refused.raw"
    check "$what: silence after the end (rms $(tone_rms "$WORK/refused.raw"))" \
        less_than "$(tone_rms "$WORK/refused.raw")" 0.005
    kill "$PLAYER_PID"
    wait "$PLAYER_PID" 2>/dev/null || true  # killed: its status says nothing
}
# A up five times (1 s steps), step up to 2 s, B down.
refused_section "B past the end" 5000 7000 66,185 66,185 66,185 66,185 66,185 180,185 136,195
# B down five times (to 1 s), step up to 2 s, A up.
refused_section "A below 0" -1000 1000 136,195 136,195 136,195 136,195 136,195 180,185 66,185
