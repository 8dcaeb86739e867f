#!/usr/bin/env bash
# The real player and libmpv, which it opens only for what its own song engine does not play:
# MP3, WAVE, AIFF and Ogg songs and FLAC files play without libmpv in the process, from the
# command line or the load dialog; a WMA song brings it in and plays. A libmpv that cannot be
# loaded is reported once, WMA songs then fail to open the usual way, and the rest still plays.
# Usage (inside tests/harness.sh): lazy_mpv_test.sh PLAYER XTOOL
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/binplayback_lib.sh"
source "$(dirname "$0")/binflacmovie_lib.sh"
setup_test "$1" "$2"
keep_sink_volume
pactl set-sink-volume @DEFAULT_SINK@ 100%

mpv_mapped() { grep -q 'libmpv\.so' "/proc/$1/maps"; }
mpv_not_mapped() { kill -0 "$1" && ! mpv_mapped "$1"; }

load_file() {  # load_file PATH: through the Load button and its dialog
    mark_trace
    click 332 131
    choose_file "Choose File" "$1" || die "the load dialog did not show"
}

music="$WORK/music"
mkdir -p "$music"
make_song "$music/alpha.mp3" 440 10
make_song "$music/beta.mp3" 660 10
make_song "$music/gamma.wav" 770 10
make_song "$music/delta.ogg" 990 10
make_song "$music/omega.wma" 880 10
make_flac "$music/tone.flac" 550 10
write_settings 100 0 "$music/"

# ---- No song on the command line: songs of the engine's formats never bring libmpv in. ----
start_player
check "without a song libmpv is not loaded once the window is up" mpv_not_mapped "$PLAYER_PID"
for song in alpha.mp3:440 gamma.wav:770 delta.ogg:990; do
    file=${song%%:*} freq=${song##*:}
    load_file "$music/$file"
    check "$file is opened" wait_since_mark "device OPEN \"$music/$file\" Type MPEGVIDEO ALIAS MP3_1 -> 0" 15
    check "and played" wait_since_mark "device play MP3_1" 3
    sleep 0.3
    hears_tone "$freq" "$file"
    check "libmpv is not loaded while $file plays" mpv_not_mapped "$PLAYER_PID"
done
load_file "$music/omega.wma"
check "a WMA song is opened" wait_since_mark "device OPEN \"$music/omega.wma\" Type MPEGVIDEO ALIAS MP3_1 -> 0" 15
check "libmpv is loaded for it" mpv_mapped "$PLAYER_PID"
sleep 0.3
hears_tone 880 "the WMA song"
closes_cleanly "after the WMA song"

# ---- A song on the command line: an MP3 plays without libmpv. ----
start_player "$music/beta.mp3"
MARK=0
check "the command-line MP3 is opened" wait_since_mark "device OPEN \"$music/beta.mp3\" Type MPEGVIDEO ALIAS MP3_1 -> 0" 10
sleep 0.3
hears_tone 660 "the command-line MP3"
check "libmpv is not loaded for the command-line MP3" mpv_not_mapped "$PLAYER_PID"
closes_cleanly "after the command-line MP3"


# ---- A libmpv that cannot be loaded: an empty file under its name. ----
mkdir -p "$WORK/bogus"
: >"$WORK/bogus/libmpv.so.2"
export ORLINA_MPV_LIBRARY="$WORK/bogus/libmpv.so.2"
start_player "$music/alpha.mp3"
unset ORLINA_MPV_LIBRARY
out="$WORK/player-$((${#PLAYER_PIDS[@]} - 1)).out"
MARK=0
check "the command-line MP3 opens without libmpv" \
    wait_since_mark "device OPEN \"$music/alpha.mp3\" Type MPEGVIDEO ALIAS MP3_1 -> 0" 10
sleep 0.3
hears_tone 440 "the MP3 without libmpv"
load_file "$music/omega.wma"
opened="device OPEN \"$music/omega.wma\" Type MPEGVIDEO ALIAS MP3_1 -> "
check "the WMA song is sent to the device" wait_since_mark "$opened" 10
check "standard error says libmpv could not be loaded" wait_trace "libmpv could not be loaded" 10 "$out"
check "and the WMA song fails to open (got: $(since_mark | grep -m1 -F "$opened"))" \
    test "$(since_mark | grep -cxF "${opened}0")" -eq 0
check "the player runs on" kill -0 "$PLAYER_PID"
load_file "$music/tone.flac"
check "a FLAC file still loads" wait_line_since_mark "text 2 File:$music/tone.flac" 10
sleep 0.3
hears_tone 550 "the FLAC file without libmpv"
load_file "$music/omega.wma"
check "the WMA song is sent again" wait_since_mark "$opened" 10
sleep 0.5
told=$(grep -c 'libmpv could not be loaded' "$out")
check "the message is given once, not per song (given $told times)" test "$told" -eq 1
load_file "$music/gamma.wav"
check "a WAVE song still plays" wait_since_mark "device OPEN \"$music/gamma.wav\" Type MPEGVIDEO ALIAS MP3_1 -> 0" 10
sleep 0.3
hears_tone 770 "the WAVE song without libmpv"
closes_cleanly "without libmpv"
