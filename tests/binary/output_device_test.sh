#!/usr/bin/env bash
# The output device kept in the options file, with a second null sink "other" that comes and goes
# as a USB DAC does: songs of the song engine, FLAC files, and WMA songs and movies on libmpv
# play there and nowhere else, and the system volume shows that sink's volume. Pulled out while
# a song plays, the song goes on at the default sink at once, and the system volume follows it
# there; plugged in again, the playing song moves back and the next one plays there too. A sink
# kept in the file that is missing at start plays to the default until it comes.
# Usage (inside tests/harness.sh): output_device_test.sh PLAYER XTOOL
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/binplayback_lib.sh"
source "$(dirname "$0")/binflacmovie_lib.sh"
setup_test "$1" "$2"

OTHER_MODULE=
OTHER_KEEPALIVE=
# The second sink, with a silent stream of its own (an idle null sink stalls new streams), at a
# volume unlike the default sink's.
plug_in() {
    OTHER_MODULE=$(pactl load-module module-null-sink sink_name=other sink_properties=device.description=Other)
    pacat -d other --latency-msec=100 --raw /dev/zero >/dev/null 2>&1 &
    OTHER_KEEPALIVE=$!
    pactl set-sink-volume other 40%
    sleep 0.3
}
pull_out() {
    [ -n "$OTHER_MODULE" ] && pactl unload-module "$OTHER_MODULE"
    [ -n "$OTHER_KEEPALIVE" ] && kill "$OTHER_KEEPALIVE" 2>/dev/null
    OTHER_MODULE= OTHER_KEEPALIVE=
}
trap 'status=$?; pull_out; pactl set-sink-volume @DEFAULT_SINK@ 100% 2>/dev/null; (exit $status); teardown_test' EXIT

# The tone plays at SINK and the other one of the two, while it is there, is silent, over the
# same second.
plays_at() {  # plays_at SINK FREQ WHAT
    local sink=$1 away=other recording=
    [ "$sink" = other ] && away=nullsink
    [ "$away" = other ] && [ -z "$OTHER_MODULE" ] && away=
    if [ -n "$away" ]; then
        record_sink 1 "$WORK/away.raw" "$away" &
        recording=$!
    fi
    record_sink 1 "$WORK/at.raw" "$sink"
    local f r
    f=$(tone_freq "$WORK/at.raw")
    check "$3: $sink plays $2 Hz (heard $f)" near "$f" "$2" 15
    [ -n "$away" ] || return 0
    wait "$recording"
    r=$(tone_rms "$WORK/away.raw")
    check "$3: $away is silent (rms $r)" less_than "$r" 0.005
}
close_player() { "$XTOOL" close "$WID"; wait_exit "$PLAYER_PID" 5 >/dev/null; }

music="$WORK/music"
mkdir -p "$music"
make_song "$music/a.wav" 440 40
make_song "$music/d.wav" 550 40
make_song "$music/b.flac" 660 40
make_song "$music/c.wma" 880 40
make_movie "$music/clip.avi" 320x240 8 770 || die "ffmpeg could not make clip.avi"
write_settings 100 0 "$music/"
printf 'output_sink=other\n' >"$XDG_CONFIG_HOME/DI3Vavadi/options"
plug_in

# ---- Every kind of song plays to the kept sink, and the system volume is that sink's. ----
start_player "$music/b.flac"
sleep 1
plays_at other 660 "a FLAC file"
check "the system volume shows the chosen sink's 40" wait_trace "text 14 40" 3
close_player
start_player
mark_trace
click 332 131   # Load, and the WMA song in its dialog
choose_file "Choose File" "$music/c.wma" || die "the load dialog did not show"
check "the WMA song plays" wait_since_mark "device play MP3_1" 15
sleep 0.5
plays_at other 880 "a WMA song on libmpv"
close_player
start_player "$music/clip.avi"
wait_window '(320X240)' 5 >/dev/null || die "no movie window titled (320X240)"
sleep 1
plays_at other 770 "a movie"
close_player
start_player "$music/a.wav"
check "the song plays" wait_trace "device play MP3_1" 5
sleep 0.3
plays_at other 440 "a song of the song engine"

# ---- Pulled out while it plays: at the default sink at once, and back when plugged in. ----
mark_trace
pull_out
record_sink 1 "$WORK/fallback.raw"
first=$(window_rms "$WORK/fallback.raw" 0 0.3)
check "pulled out: the song goes on at the default sink within 0.3 s (rms $first)" \
    awk -v v="$first" 'BEGIN { exit !(v > 0.1) }'
check "... the same song ($(tone_freq "$WORK/fallback.raw") Hz)" near "$(tone_freq "$WORK/fallback.raw")" 440 15
check "... and the system volume shows the default sink's 100" wait_line_since_mark "text 14 100" 3
plug_in
sleep 0.5
plays_at other 440 "plugged in again: the playing song"
mark_trace
click 252 131   # Next
check "Next opens the next song" wait_since_mark "d.wav\" Type MPEGVIDEO ALIAS MP3_1 -> 0" 5
sleep 0.5
plays_at other 550 "plugged in again: the next song"
close_player

# ---- Missing at start: the default sink, until the kept one comes. ----
pull_out
start_player "$music/b.flac"
sleep 1
plays_at nullsink 660 "the kept sink missing at start"
check "... the system volume is the default sink's" wait_trace "text 14 100" 3
mark_trace
plug_in
sleep 0.5
plays_at other 660 "the kept sink plugged in"
check "... and the system volume follows it" wait_line_since_mark "text 14 40" 3
close_player
