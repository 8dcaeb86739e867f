#!/usr/bin/env bash
# The output device kept in the options file, with a second null sink "other" that comes and goes
# as a USB DAC does: songs of the song engine, FLAC files, and WMA songs and movies on libmpv
# play there and nowhere else, and the system volume shows that sink's volume. Pulled out while
# a song plays, the song goes on at the default sink at once, and the system volume follows it
# there; plugged in again, the playing song moves back and the next one plays there too. A sink
# kept in the file that is missing at start plays to the default until it comes. Chosen in the
# options menu with no options file, a sink takes the playing song at once and is kept in the
# file by its name; "System default" brings the song back.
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

# ---- Chosen in the menu, with no options file: the playing song moves, and back. ----
OPTIONS="$XDG_CONFIG_HOME/DI3Vavadi/options"
rm -f "$OPTIONS"
# Right-clicks a frame spot (right of the song volume slider, where no control is) and waits
# for the menu; MENU is its trace line.
open_menu() {
    mark_trace
    click 430 100 3
    wait_since_mark "menu 0 " 3 || return 1
    MENU=$(since_mark | grep -m1 '^menu 0 ')
    sleep 0.3
}
# How many rows below "System default" the output called DESCRIPTION is in the menu shown.
sink_row() {  # sink_row DESCRIPTION
    sed 's/.*| Output device > | //; s/ | <.*//' <<<"$MENU" | tr '|' '\n' | sed 's/^ *//; s/ *$//' |
        awk -v want="$1" '{ sub(/^\([* ]\) /, "") } $0 == want { print NR - 1; exit }'
}
# How many presses of Down light "Output device" in the menu shown: one for each row of the
# menu itself up to it, greyed rows skipped as the keys skip them.
to_output_device() {
    sed 's/^menu 0 //' <<<"$MENU" | awk -F ' [|] ' '{
        for (i = 1; i <= NF; i++) {
            if (depth == 0 && $i == "Output device >") { print downs + 1; exit }
            if (depth == 0 && $i !~ /[(]greyed[)]$/) downs++
            if ($i ~ / >$/) depth++
            else if ($i == "<") depth--
        }
    }'
}
# Output device, then DOWNS rows down its submenu, with the keys; waits for the choice. The
# submenu opens only once the menu has drawn its row lit, so the keys into it wait for that.
choose_output() {  # choose_output DOWNS
    local to downs=() i
    to=$(to_output_device)
    [ -n "$to" ] || { echo "  no Output device row in: $MENU"; return 1; }
    for ((i = 0; i < to; i++)); do xdotool key Down; done
    sleep 0.3
    for ((i = 0; i < $1; i++)); do downs+=(Down); done
    xdotool key Right "${downs[@]}" Return
    wait_since_mark "menu chosen " 3
}
chose() { since_mark | grep -m1 '^menu chosen ' | cut -d' ' -f4-; }

start_player "$music/a.wav"
check "no options file: the song plays" wait_trace "device play MP3_1" 5
sleep 0.3
plays_at nullsink 440 "no options file"
open_menu || die "a right click on a frame spot opened no menu"
check "the menu lists the system default, chosen" grep -qF "| Output device > | (*) System default |" <<<"$MENU"
row=$(sink_row Other)
check "... and the second sink by its description (row $row)" test -n "$row"
choose_output "${row:-1}"
check "Other is chosen ($(chose))" test "$(chose)" = Other
check "the options file holds output_sink=other" grep -qx "output_sink=other" "$OPTIONS"
sleep 0.5
plays_at other 440 "chosen in the menu: the playing song"
open_menu
check "the menu shows Other chosen" grep -qF "| Output device > | ( ) System default |" <<<"$MENU"
check "... by its own row" grep -qF "| (*) Other |" <<<"$MENU"
choose_output 0
check "System default is chosen ($(chose))" test "$(chose)" = "System default"
check "the options file holds an empty output_sink" grep -qx "output_sink=" "$OPTIONS"
sleep 0.5
plays_at nullsink 440 "System default chosen: the playing song"
close_player
