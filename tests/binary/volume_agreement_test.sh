#!/usr/bin/env bash
# What the window shows and what the sink plays agree: a muted song stays silent under the song
# slider, the volume keys and the fade-in, which set the volume that unmuting returns to; a FLAC
# file from the load dialog plays at the volume shown, also after mute; a track change by media
# key gives the new song its slider ranges and section; the speakers' volume is followed without
# a song and in FLAC mode, and the system slider sets it in FLAC mode.
# Usage (inside tests/harness.sh): volume_agreement_test.sh PLAYER XTOOL
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/binplayback_lib.sh"
source "$(dirname "$0")/binflacmovie_lib.sh"
setup_test "$1" "$2"
keep_sink_volume
pactl set-sink-volume @DEFAULT_SINK@ 100%
mkdir -p "$HOME/.local/share"  # GTK keeps its recently used files there

# make_song and make_flac write a sine at half scale: its RMS amplitude at full volume. Both the
# song device's and the sound server's volumes are cubic: volume v plays at FULL * (v/100)^3.
FULL=0.354
expected_rms() { awk -v v="$1" -v f="$FULL" 'BEGIN { print f * (v / 100) ^ 3 }'; }
about() {  # about RMS EXPECTED: within 30 %
    awk -v m="$1" -v e="$2" 'BEGIN { exit !(m != "" && m > e * 0.7 && m < e * 1.3) }'
}
listen() {  # listen SECONDS: sets HEARD_RMS
    record_sink "$1" "$WORK/heard.raw"
    HEARD_RMS=$(tone_rms "$WORK/heard.raw")
}
# Volume commands after the mark that are not 0: what would make a muted song audible.
loud_commands() { since_mark | grep '^device SetAudio MP3_1 volume to ' | grep -v ' to 0 -> ' || true; }
volume_shown() { grep '^text 13 ' "$TRACE" | tail -1 | sed 's/^text 13 //'; }
system_text_now() { grep '^text 14 ' "$TRACE" | tail -1 | awk '{print $3}'; }
sink_percent() { pactl get-sink-volume @DEFAULT_SINK@ | head -1 | grep -o '[0-9]*%' | head -1 | tr -d %; }

# ---- No song: the speakers' volume changed outside shows up. ----
write_settings 100 0 "$WORK/"
start_player
MARK=0
mark_trace
pactl set-sink-volume @DEFAULT_SINK@ 60%
check "without a song, a change made outside shows as 60" wait_line_since_mark "text 14 60" 3
check "and the system slider follows" wait_line_since_mark "state 5 60" 1
pactl set-sink-volume @DEFAULT_SINK@ 100%

# ---- Songs on the media channel: mute holds. ----
music="$WORK/music"
mkdir -p "$music"
# The second song is long enough to outlast the fade-in, the listening and the unmute on a slow
# machine; the two lengths differ so that a track change shows the new song's ranges.
declare -A LEN=([tone_a.wav]=14000 [tone_b.wav]=40000) SHOWN=([tone_a.wav]=00:00:14 [tone_b.wav]=00:00:40)
make_song "$music/tone_a.wav" 440 14
make_song "$music/tone_b.wav" 660 40
mapfile -t order < <(listing_order "$music" .wav)
first=${order[0]} second=${order[1]}
write_settings 100 0 "$music/"
start_player "$music/$first"
MARK=0
check "the song plays" wait_line_since_mark "device play MP3_1 -> 0" 3
click 114 130  # Repeat keeps the song going while the volumes are tried
listen 1
check "unmuted at song volume 100 the tone is loud (rms $HEARD_RMS)" about "$HEARD_RMS" "$FULL"

mark_trace
click 407 132
check "Mute shows the volume 0" wait_line_since_mark "text 13 Volume:0" 2

# The song slider, muted: it shows and keeps the volume to return to; the song stays silent.
mark_trace
drag 410 45 410 78
wait_middle_value song_volume_since_mark 3
v=$(song_volume_since_mark)
check "muted, the song slider moved to a middle value ($v)" in_middle "$v"
sleep 0.3
listen 1
check "muted, the slider leaves the sink silent (rms $HEARD_RMS)" less_than "$HEARD_RMS" 0.002
check "muted, the slider sends no volume [$(loud_commands | paste -sd,)]" test -z "$(loud_commands)"

# The volume-up key, muted: the same.
mark_trace
xdotool key XF86AudioRaiseVolume
v=$((v + 1))
check "muted, the volume-up key shows $v" wait_line_since_mark "text 13 Volume:$v" 2
sleep 0.3
listen 1
check "muted, the volume-up key leaves the sink silent (rms $HEARD_RMS)" less_than "$HEARD_RMS" 0.002
check "muted, the volume-up key sends no volume [$(loud_commands | paste -sd,)]" test -z "$(loud_commands)"

# The fade-in, muted: Next starts the other song, and the fade steps in silence.
click 13 134
wait_trace "window 0 resize" 2 || die "the window did not grow to the advanced view"
click 256 222
wait_trace "event 13100 50 0" 2 || die "FadeInCheck did not report its click"
click 114 130  # Repeat off again
mark_trace
click 252 131
wait_since_mark "device OPEN \"$second\"" 5 || die "Next did not open the second song"
listen 4
check "muted, the fade steps (banner FADEIN ACTIVE)" wait_line_since_mark "draw 0 170,1  FADEIN ACTIVE " 0
check "muted, the fade-in leaves the sink silent (rms $HEARD_RMS)" less_than "$HEARD_RMS" 0.002
check "muted, the fade-in sends no volume [$(loud_commands | paste -sd,)]" test -z "$(loud_commands)"
wait_line_since_mark "draw 0 170,1         FILEINFO:       " 10 || die "the fade did not end"

# Unmuted, the song plays at the volume the controls set.
mark_trace
click 407 132
check "unmute sends the volume $v to the channel" wait_line_since_mark "device SetAudio MP3_1 volume to ${v}0 -> 0" 2
check "unmuted, the window shows the volume $v ($(volume_shown))" test "$(volume_shown)" = "Volume:$v"
sleep 0.3
listen 1
check "unmuted, the level is that of volume $v (rms $HEARD_RMS, about $(expected_rms "$v"))" \
    about "$HEARD_RMS" "$(expected_rms "$v")"

# ---- A track change by media key: the new song's slider ranges and section. ----
mark_trace
xdotool key XF86AudioNext
wait_since_mark "device OPEN \"$first\"" 5 || die "the next-track key did not open $first"
check "PositionSlider's maximum is ${LEN[$first]}" wait_line_since_mark "maximum 3 ${LEN[$first]}" 1
check "PositionBar's maximum is ${LEN[$first]}" wait_line_since_mark "maximum 46 ${LEN[$first]}" 1
check "the B point shows ${SHOWN[$first]}" wait_line_since_mark "text 27 ${SHOWN[$first]}" 1

# ---- A FLAC file from the load dialog, at the song volume shown. ----
flacs="$WORK/flacs"
mkdir -p "$flacs"
make_flac "$flacs/tone.flac" 440 20
mark_trace
click 332 131
choose_file "Choose File" "$flacs/tone.flac" || die "the load dialog did not show"
wait_line_since_mark "text 2 File:$flacs/tone.flac" 5 || die "the FLAC file was not loaded"
sleep 0.5
listen 1
check "the FLAC file plays at volume $v as shown (rms $HEARD_RMS, about $(expected_rms "$v"))" \
    about "$HEARD_RMS" "$(expected_rms "$v")"
check "the window still shows the volume $v ($(volume_shown))" test "$(volume_shown)" = "Volume:$v"
click 407 132
sleep 0.3
listen 1
check "muted, the FLAC file is silent (rms $HEARD_RMS)" less_than "$HEARD_RMS" 0.002
click 407 132
sleep 0.3
listen 1
check "unmuted, the FLAC file is back at volume $v (rms $HEARD_RMS, about $(expected_rms "$v"))" \
    about "$HEARD_RMS" "$(expected_rms "$v")"

# ---- FLAC mode: the speakers' volume is followed and set. ----
mark_trace
pactl set-sink-volume @DEFAULT_SINK@ 30%
check "in FLAC mode, a change made outside shows as 30" wait_line_since_mark "text 14 30" 3
pactl set-sink-volume @DEFAULT_SINK@ 100%
wait_line_since_mark "text 14 100" 3
mark_trace
drag 460 45 460 100
wait_middle_value system_volume_since_mark 3
shown=$(system_text_now)
sink=$(sink_percent)
check "in FLAC mode the system slider shows a middle value ($shown)" in_middle "$shown"
check "and the speakers follow it ($sink %)" \
    awk -v s="$sink" -v v="$shown" 'BEGIN { exit !(s != "" && s < 100 && s >= v - 1 && s <= v + 1) }'
