#!/usr/bin/env bash
# The real player in FLAC mode, heard at the PulseAudio null sink: a FLAC file from the command
# line at the stored song volume, the position line counting, Pause and resume, Next through a
# folder of FLAC files, mute coming back at the song volume shown, Stop then Pause playing
# from the beginning, a cancelled load dialog that leaves the file and its controls alone, a right
# click on Load that ends FLAC mode and the sound with it, and a 48 kHz file whose times run
# ahead and whose end starts nothing.
# Usage (inside tests/harness.sh): flac_test.sh PLAYER XTOOL
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/binplayback_lib.sh"
source "$(dirname "$0")/binflacmovie_lib.sh"
setup_test "$1" "$2"
keep_sink_volume
pactl set-sink-volume @DEFAULT_SINK@ 100%

# make_flac writes a sine at half scale: its RMS amplitude at full volume.
FULL=0.354

declare -A FREQ=([alpha.flac]=440 [beta.flac]=660 [gamma.flac]=990)
flacs="$WORK/flacs"
mkdir -p "$flacs"
for name in "${!FREQ[@]}"; do make_flac "$flacs/$name" "${FREQ[$name]}" 10; done
mapfile -t order < <(listing_order "$flacs" .flac)
[ "${#order[@]}" -eq 3 ] || die "the folder lists ${#order[@]} FLAC files, not 3"
first=${order[0]} second=${order[1]} third=${order[2]}
echo "playlist order: ${order[*]}"

# Records a second at the sink into $WORK/heard.raw and sets HEARD_FREQ and HEARD_RMS.
listen() {
    record_sink 1 "$WORK/heard.raw"
    HEARD_FREQ=$(tone_freq "$WORK/heard.raw")
    HEARD_RMS=$(tone_rms "$WORK/heard.raw")
}

hears() {  # hears NAME WHAT
    listen
    check "$2: the sink plays ${FREQ[$1]} Hz (heard $HEARD_FREQ)" near "$HEARD_FREQ" "${FREQ[$1]}" 15
}

silent() {  # silent WHAT
    listen
    check "$1: the sink is silent (rms $HEARD_RMS)" less_than "$HEARD_RMS" 0.005
}

banner_since_mark() {  # banner_since_mark TEXT: the banner TEXT drawn after the mark, exactly
    wait_line_since_mark "draw 0 170,1 $1" 2
}

# ---- A FLAC file on the command line, with song volume 30 stored by an earlier run. ----
write_settings 30 0 "$flacs/"
start_player "$flacs/$first"
MARK=0
check "the file line names the file" wait_line_since_mark "text 2 File:$flacs/$first" 2
check "the length shown is the file's 10 s" wait_since_mark "Songlength: 00:00:10" 2
check "the volume shows the stored 30" wait_line_since_mark "text 13 Volume:30" 1
check "no song device is opened for a FLAC file" test "$(trace_count 'device OPEN')" -eq 0
listen
check "the sink plays ${FREQ[$first]} Hz (heard $HEARD_FREQ)" near "$HEARD_FREQ" "${FREQ[$first]}" 15
# The sound server's volume is cubic: 30 plays at 0.027 of the full amplitude.
check "at the stored volume 30 (rms $HEARD_RMS)" near "$HEARD_RMS" "$(awk -v f=$FULL 'BEGIN { print f * 0.027 }')" 0.003

check "the position line counts the seconds" wait_since_mark "text 12 Position:00:00:02" 3
p1=$(last_position)
sleep 0.5
p2=$(last_position)
check "PositionSlider moves on ($p1 then $p2)" less_than "$p1" "$p2"

# Pause, then Pause again: silence and a still position, then the sound from where it was.
mark_trace
click 65 131
check "Pause draws the PAUSED banner" banner_since_mark " PAUSED! "
sleep 0.3
paused_at=$(last_position)
silent "paused"
check "the position stays at $paused_at while paused (now $(last_position))" test "$(last_position)" = "$paused_at"
mark_trace
click 65 131
check "the second Pause draws the FileInfo banner" banner_since_mark " FileInfo:     "
hears "$first" "resumed"
check "resumed where it paused ($paused_at, now $(last_position))" less_than "$paused_at" "$(last_position)"

# Next: the next file of the folder, from its start.
mark_trace
click 252 131
check "Next names the next file in the file line" wait_line_since_mark "text 2 File:$second" 3
check "Next shows the position 00:00:00 again" wait_since_mark "text 12 Position:00:00:00" 2
hears "$second" "after Next"

# The song volume slider, then mute and unmute: unmuted, the sound is back at the slider's
# volume, which the window shows.
mark_trace
drag 410 45 410 78
wait_middle_value song_volume_since_mark 3
v=$(song_volume_since_mark)
check "the song slider moved down to a middle value ($v)" in_middle "$v"
sleep 0.3
listen
middle=$HEARD_RMS
check "at song volume $v the tone is quieter (rms $middle)" less_than "$middle" "$(awk -v f=$FULL 'BEGIN { print f * 0.8 }')"
mark_trace
click 407 132
check "Mute shows the volume 0" wait_line_since_mark "text 13 Volume:0" 1
check "Mute shows the muted picture" wait_since_mark "image 15 " 1
silent "muted"
mark_trace
click 407 132
check "unmute shows the song volume $v again" wait_line_since_mark "text 13 Volume:$v" 1
sleep 0.3
listen
check "unmuted, the tone is back at volume $v (rms $HEARD_RMS, $middle before mute)" \
    awk -v a="$HEARD_RMS" -v b="$middle" 'BEGIN { exit !(a > b * 0.8 && a < b * 1.2) }'

# Stop, then Pause: the file plays again from its beginning, and while Stop is in force further
# Pause clicks keep resuming.
mark_trace
click 92 131
check "Stop draws the STOPPED banner" banner_since_mark " STOPPED! "
check "Stop puts PositionSlider at 0" wait_line_since_mark "state 3 0" 2
check "Stop shows the position 00:00:00" wait_since_mark "text 12 Position:00:00:00" 1
silent "stopped"
mark_trace
click 65 131
check "Pause after Stop draws the FileInfo banner" banner_since_mark " FileInfo:     "
hears "$second" "Pause after Stop"
first_position=$(first_frame_after_event 7)
check "Pause after Stop plays from the beginning (first position $first_position)" less_than "$first_position" 44100
check "the position line counts again from the start" wait_since_mark "text 12 Position:00:00:01" 2
mark_trace
click 65 131
check "a further Pause resumes again" banner_since_mark " FileInfo:     "
check "and pauses nothing" test "$(since_mark | grep -c 'PAUSED')" -eq 0
hears "$second" "after the further Pause"

# Next again, from a file named by the playlist rather than by the command line.
mark_trace
click 252 131
check "the second Next names the third file" wait_line_since_mark "text 2 File:$third" 3
hears "$third" "after the second Next"

# The load dialog cancelled: FLAC mode and the file go on, and Stop still stops it.
mark_trace
click 332 131
dialog=$(wait_window "^Choose File\$" 10) || die "the load dialog did not show"
sleep 0.5
xdotool mousemove --window "$dialog" 400 300 click 1
sleep 0.3
xdotool key Escape
check "the dialog is cancelled" wait_line_since_mark "dialog Choose File -> " 5
sleep 0.5  # a few passes of the main loop
check "the transport controls stay enabled" test "$(since_mark | grep -cE '^disable (6|7|8)$')" -eq 0
check "the no-song notice is not shown" test "$(since_mark | grep -c '^text 2 No Song loaded')" -eq 0
hears "$third" "after the cancelled dialog"
mark_trace
click 92 131
check "Stop still stops the file" banner_since_mark " STOPPED! "
silent "stopped after the cancelled dialog"

# A right click on Load is the way out of FLAC mode without a dialog, and the file stops with it:
# out of FLAC mode no control could stop it any more.
click 38 131
hears "$third" "played again before the right click"
mark_trace
click 332 131 3
check "the right click on Load is reported" wait_line_since_mark "event 13100 11 1" 2
check "the right click opens no dialog" window_gone "^Choose File\$" 1
check "FLAC mode ends: the no-song notice is shown" wait_since_mark "text 2 No Song loaded" 2
check "FLAC mode ends: Stop is disabled" wait_line_since_mark "disable 8" 2
silent "after the right click"

# ---- A 48 kHz file named in capitals, with auto-next checked. ----
# Frames are shown at 44,100 a second, so its 2.9 s show as 3.16 s.
wide="$WORK/wide"
mkdir -p "$wide"
make_flac "$wide/WIDE.FLAC" 1000 2.9 48000
make_flac "$wide/after.flac" 440 3
write_settings 100 1 "$wide/"
start_player "$wide/WIDE.FLAC"
MARK=0
check "auto-next is checked from the settings" test "$(grep -c '^state 19 1' "$TRACE")" -ge 1
check "WIDE.FLAC is played without the song device" test "$(trace_count 'device OPEN')" -eq 0
check "its 2.9 s show as 00:00:03" wait_since_mark "Songlength: 00:00:03" 2
listen
check "it plays at its own rate: 1000 Hz (heard $HEARD_FREQ)" near "$HEARD_FREQ" 1000 20
check "its position reaches 00:00:03" wait_since_mark "text 12 Position:00:00:03" 4
mark_trace
# 00:00:03 shows from 2.76 s of real time on; the last 0.14 s of the file and the
# sound server's buffer are still to be heard then.
sleep 0.6
silent "after the end"
# Auto-next goes on only into a file of the same rate and channels (tests/binary/gapless_test.sh).
check "the end starts no file of another rate, auto-next or not" \
    test "$(since_mark | grep -c '^text 2 File:')" -eq 0
