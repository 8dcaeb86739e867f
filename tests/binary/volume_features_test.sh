#!/usr/bin/env bash
# The real player's volumes at the PulseAudio sink: the speakers' volume followed and set, the
# song volume slider, mute, the volume keys, and the fade-in of a song started with Next.
# Usage (inside tests/harness.sh): volume_features_test.sh PLAYER XTOOL
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/binplayback_lib.sh"
setup_test "$1" "$2"
keep_sink_volume

music="$WORK/music"
mkdir -p "$music"
make_song "$music/low.mp3" 440 14 "Low Tone"
make_song "$music/high.mp3" 660 14 "High Tone"
mapfile -t order < <(listing_order "$music" .mp3)
pactl set-sink-volume @DEFAULT_SINK@ 100%

write_settings 100 0 "$music/"
start_player "$music/${order[0]}"
MARK=0
check "the song plays" wait_line_since_mark "device play MP3_1 -> 0" 3
# Repeat keeps the song going while the volumes are tried.
click 114 130
check "the first pass shows the speakers' volume" wait_trace "text 14 100" 3

# The speakers' volume changed by another program shows up in the window.
mark_trace
pactl set-sink-volume @DEFAULT_SINK@ 40%
check "a change made outside shows as 40" wait_since_mark "text 14 40" 3
check "the system slider follows" wait_since_mark "state 5 40" 1

# The system slider dragged to its top end sets the speakers to full.
mark_trace
drag 460 100 460 20
check "the system slider at its top shows 100" wait_since_mark "text 14 100" 2
sleep 0.3
sink_volume=$(pactl get-sink-volume @DEFAULT_SINK@ | head -1)
echo "sink volume: $sink_volume"
check "the speakers are at 100 %" bash -c "grep -q ' 100%' <<<'$sink_volume'"
check "no channel of the speakers is below 100 %" bash -c "! grep -qE ' ([0-9]|[1-9][0-9])%' <<<'$sink_volume'"

# The song volume slider changes the level at the sink.
record_sink 1 "$WORK/full.raw"
full=$(tone_rms "$WORK/full.raw")
check "at song volume 100 the tone is loud (rms $full)" awk -v r="$full" 'BEGIN { exit !(r > 0.2) }'
mark_trace
drag 410 45 410 78
wait_middle_value song_volume_since_mark 3
v=$(song_volume_since_mark)
check "the song slider moved down to a middle value ($v)" in_middle "$v"
check "the song volume goes to the channel" wait_since_mark "device SetAudio MP3_1 volume to ${v}0 -> 0" 2
sleep 0.3
record_sink 1 "$WORK/middle.raw"
middle=$(tone_rms "$WORK/middle.raw")
# The channel's volume is perceptual: the amplitude follows the cube of the volume.
expected=$(awk -v f="$full" -v v="$v" 'BEGIN { print f * (v / 100) ^ 3 }')
check "at song volume $v the level is $middle (expected about $expected)" \
    awk -v m="$middle" -v e="$expected" 'BEGIN { exit !(m > e * 0.7 && m < e * 1.3) }'

# Mute silences the song; a second press brings its volume back.
mark_trace
click 407 132
check "mute sends volume 0" wait_since_mark "device SetAudio MP3_1 volume to 0 -> 0" 2
check "mute shows the muted picture" wait_since_mark "image 15 " 1
muted_image=$(since_mark | sed -n 's/^image 15 //p' | tail -1)
check "mute shows the volume 0" wait_since_mark "text 13 Volume:0" 1
record_sink 1 "$WORK/muted.raw"
check "muted, the sink is silent (rms $(tone_rms "$WORK/muted.raw"))" less_than "$(tone_rms "$WORK/muted.raw")" 0.002
mark_trace
click 407 132
check "unmute sends the song volume again" wait_since_mark "device SetAudio MP3_1 volume to ${v}0 -> 0" 2
check "unmute shows the volume again" wait_since_mark "text 13 Volume:$v" 1
unmuted_image=$(since_mark | sed -n 's/^image 15 //p' | tail -1)
check "unmute shows the other picture ($muted_image, then $unmuted_image)" \
    test -n "$unmuted_image" -a "$unmuted_image" != "$muted_image"
sleep 0.3
record_sink 1 "$WORK/unmuted.raw"
unmuted=$(tone_rms "$WORK/unmuted.raw")
check "unmuted, the level is back ($unmuted against $middle)" \
    awk -v a="$unmuted" -v b="$middle" 'BEGIN { exit !(a > b * 0.8 && a < b * 1.2) }'

# The volume keys step the song volume by one.
mark_trace
xdotool key XF86AudioLowerVolume
check "the volume-down key lowers the volume to $((v - 1))" wait_since_mark "text 13 Volume:$((v - 1))" 2
check "the volume-down key sends it to the channel" wait_since_mark "device SetAudio MP3_1 volume to $(((v - 1) * 10)) -> 0" 1
mark_trace
xdotool key XF86AudioRaiseVolume
check "the volume-up key raises it again" wait_since_mark "text 13 Volume:$v" 2

# The song slider dragged past its top end is back at 100.
mark_trace
drag 410 78 410 20
check "the song slider at its top is 100" wait_since_mark "text 13 Volume:100" 2

# Fade-in: in the advanced view, a song started with Next rises from silence.
click 13 134
check "the window grows to the advanced view" wait_trace "window 0 resize" 2
mark_trace
click 256 222
check "FadeInCheck reports its click" wait_since_mark "event 13100 50 0" 2
# Repeat off again, so that only the fade sets the volume.
click 114 130
mark_trace
click 252 131
wait_since_mark "device OPEN \"${order[1]}\"" 5 || die "Next did not open the second song"
wait_line_since_mark "device play MP3_1 -> 0" 2 || die "Next did not play the second song"
record_sink 11 "$WORK/fade.raw"
levels=$(since_mark | sed -n 's/^device SetAudio MP3_1 volume to \([0-9]*\) -> 0$/\1/p' | paste -sd' ')
echo "volume commands: $levels"
check "the song starts silent and the fade steps 50 ... 950" \
    test "$levels" = "1000 0 50 100 150 200 250 300 350 400 450 500 550 600 650 700 750 800 850 900 950"
check "the fade steps on a 500 ms timer" wait_since_mark "timer add 123 500" 0
check "every step draws FADEIN ACTIVE" test "$(count_since_mark "draw 0 170,1  FADEIN ACTIVE ")" -eq 19
check "the fade ends with the FILEINFO banner" wait_since_mark "draw 0 170,1         FILEINFO:       " 1
check "the fade's timer is removed" wait_since_mark "timer remove 123" 0
early=$(window_rms "$WORK/fade.raw" 0 1)
middle=$(window_rms "$WORK/fade.raw" 4.5 1)
late=$(window_rms "$WORK/fade.raw" 10 1)
echo "fade levels: first second $early, fifth $middle, eleventh $late"
check "the level rises through the fade" awk -v a="$early" -v b="$middle" -v c="$late" \
    'BEGIN { exit !(a < b / 5 && b < c / 3 && c > 0.2) }'
second_freq=440
[ "${order[1]}" = high.mp3 ] && second_freq=660
check "the tone is the second song's" near "$(window_freq "$WORK/fade.raw" 10 1)" "$second_freq" 15
