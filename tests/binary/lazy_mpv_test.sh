#!/usr/bin/env bash
# The real player and libmpv, which it opens only when it needs it: without a song on the command
# line libmpv is not in the process until the first song is loaded; a libmpv that cannot be
# loaded is reported once, songs then fail to open the usual way, and FLAC files still play.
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
make_flac "$music/tone.flac" 550 10
write_settings 100 0 "$music/"

# ---- No song on the command line: libmpv comes with the first song. ----
start_player
check "without a song libmpv is not loaded once the window is up" mpv_not_mapped "$PLAYER_PID"
load_file "$music/alpha.mp3"
check "the first song chosen is opened" wait_since_mark "device OPEN \"$music/alpha.mp3\" Type MPEGVIDEO ALIAS MP3_1 -> 0" 15
check "and played" wait_since_mark "device play MP3_1" 3
check "libmpv is loaded for it" mpv_mapped "$PLAYER_PID"
sleep 0.3
hears_tone 440 "the first song"
closes_cleanly "after the first song"

# ---- A song on the command line: libmpv is there when it is played. ----
start_player "$music/beta.mp3"
MARK=0
check "the command-line song is opened" wait_since_mark "device OPEN \"$music/beta.mp3\" Type MPEGVIDEO ALIAS MP3_1 -> 0" 10
check "libmpv is loaded for the command-line song" mpv_mapped "$PLAYER_PID"
sleep 0.3
hears_tone 660 "the command-line song"
closes_cleanly "after the command-line song"

# ---- A libmpv that cannot be loaded: an empty file under its name. ----
mkdir -p "$WORK/bogus"
: >"$WORK/bogus/libmpv.so.2"
export ORLINA_MPV_LIBRARY="$WORK/bogus/libmpv.so.2"
start_player "$music/alpha.mp3"
unset ORLINA_MPV_LIBRARY
out="$WORK/player-$((${#PLAYER_PIDS[@]} - 1)).out"
MARK=0
check "standard error says libmpv could not be loaded" wait_trace "libmpv could not be loaded" 10 "$out"
opened="device OPEN \"$music/alpha.mp3\" Type MPEGVIDEO ALIAS MP3_1 -> "
check "the command-line song is sent to the device" wait_since_mark "$opened" 5
check "and fails to open (got: $(since_mark | grep -m1 -F "$opened"))" \
    test "$(since_mark | grep -cxF "${opened}0")" -eq 0
mark_trace
click 252 131
check "Next to a song gives the can't-play message" \
    wait_line_since_mark "text 2 Sorry can't play that song...possible Alienformat!" 5
check "the player runs on" kill -0 "$PLAYER_PID"
mark_trace
click 38 131
check "it answers a click on Play" wait_since_mark "event 13100 6 " 3
load_file "$music/tone.flac"
check "a FLAC file still loads" wait_line_since_mark "text 2 File:$music/tone.flac" 10
sleep 0.3
hears_tone 550 "the FLAC file without libmpv"
told=$(grep -c 'libmpv could not be loaded' "$out")
check "the message is given once, not per song (given $told times)" test "$told" -eq 1
closes_cleanly "without libmpv"
