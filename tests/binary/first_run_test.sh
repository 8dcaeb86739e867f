#!/usr/bin/env bash
# The real player's first start with a song, on a machine without settings (a song opened from
# the file manager, or named on the command line): the song is heard at full volume, the slider
# shows 100 and the first record stores 100. A record that already exists is read as it is: a
# stored song volume of 0 stays 0. A settings folder without its file is a first run again.
# Usage (inside tests/harness.sh): first_run_test.sh PLAYER XTOOL
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/binplayback_lib.sh"
source "$(dirname "$0")/binsettings_lib.sh"
setup_test "$1" "$2"
keep_sink_volume
pactl set-sink-volume @DEFAULT_SINK@ 100%

# make_song writes a sine at half scale: its RMS amplitude at full volume.
FULL=0.354
music="$WORK/music"
mkdir -p "$music"
make_song "$music/tone.mp3" 440 10

[ -e "$(settings_dir)" ] && die "a settings folder exists before the first run"
start_player "$music/tone.mp3"
MARK=0
check "first run: the song starts" wait_line_since_mark "device play MP3_1 -> 0" 5
check "first run: the song is sent the full volume" \
    test "$(since_mark | grep '^device SetAudio MP3_1 volume to ' | head -1)" = "device SetAudio MP3_1 volume to 1000 -> 0"
check "first run: the slider shows 100" test "$(grep '^state 4 ' "$TRACE" | tail -1)" = "state 4 100"
check "first run: the volume text shows 100" test "$(grep '^text 13 ' "$TRACE" | tail -1)" = "text 13 Volume:100"
record_sink 1 "$WORK/first.raw"
check "first run: the song is heard at full volume (rms $(tone_rms "$WORK/first.raw"))" \
    near "$(tone_rms "$WORK/first.raw")" "$FULL" 0.03
check "first run: the record stores volume 100 with the song's folder" \
    wait_settings "$(record_hex 100 0 400 440 "$music/")" 2
close_player

# A record that holds volume 0 is the listener's own: it is used and kept.
write_settings 0 0 "$music/"
start_player "$music/tone.mp3"
MARK=0
check "stored 0: the song starts" wait_line_since_mark "device play MP3_1 -> 0" 5
check "stored 0: the song is sent volume 0" \
    test "$(since_mark | grep '^device SetAudio MP3_1 volume to ' | head -1)" = "device SetAudio MP3_1 volume to 0 -> 0"
check "stored 0: the volume text shows 0" test "$(grep '^text 13 ' "$TRACE" | tail -1)" = "text 13 Volume:0"
record_sink 1 "$WORK/stored0.raw"
check "stored 0: the sink is silent (rms $(tone_rms "$WORK/stored0.raw"))" less_than "$(tone_rms "$WORK/stored0.raw")" 0.005
check "stored 0: the record keeps volume 0" wait_settings "$(record_hex 0 0 400 440 "$music/")" 2
close_player

# A settings folder whose file was removed, to start afresh, is a first run again.
rm -f "$(settings_file)"
[ -d "$(settings_dir)" ] || die "the settings folder went with its file"
start_player "$music/tone.mp3"
MARK=0
check "file removed: the song starts" wait_line_since_mark "device play MP3_1 -> 0" 5
check "file removed: the song is sent the full volume" \
    test "$(since_mark | grep '^device SetAudio MP3_1 volume to ' | head -1)" = "device SetAudio MP3_1 volume to 1000 -> 0"
check "file removed: the record stores volume 100" wait_settings "$(record_hex 100 0 400 440 "$music/")" 2
close_player
