#!/usr/bin/env bash
# The real player's settings file and window position: first-run record, every move saved within
# a pass, the stored position used at the next start (and the default one for a left edge below
# 10), a window dragged off the screen brought back while a song is open, and a save into a
# folder that cannot be written leaving the old record and the player alone.
# With SCALE 2 the same runs on a HiDPI screen (ORLINA_SCALE=2, on a screen of twice the size):
# every position and size on the screen doubles, every one in the settings stays as it is.
# Usage (inside tests/harness.sh): settings_placement_test.sh PLAYER XTOOL [SCALE]
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/binsettings_lib.sh"
setup_test "$1" "$2"
use_scale "${3:-1}"

SETTINGS=$(settings_file)
# The working folder at the first start becomes the stored folder; a space must survive.
START_DIR="$WORK/start here"
mkdir -p "$START_DIR"
cd "$START_DIR" || die "no start folder"

# --- First run: the folder and the record are made, and the first pass stores the default place.
start_player
check "first run: window at 400,440" test "$(geometry)" = "$(dev "400 440 688 149")"
check "first run: the record is 64 00 90 01 b8 01 (full song volume) and the start folder" \
    wait_settings "$(record_hex 100 0 400 440 "$START_DIR/")" 2

# --- A move is saved within a pass, and nothing else in the record changes.
xdotool windowmove "$WID" $(dev "300 200")
check "the window moved to 300,200" wait_geometry "$(dev "300 200 688 149")"
check "the move is saved: 2c 01 c8 00" wait_settings "$(record_hex 100 0 300 200 "$START_DIR/")" 1

# --- Restarted, the window opens where it was left and the record stays as it was.
close_player
start_player
check "restart: the window opens at the saved 300,200" test "$(geometry)" = "$(dev "300 200 688 149")"
check "restart: the record is unchanged" wait_settings "$(record_hex 100 0 300 200 "$START_DIR/")" 1

# --- Without a song nothing keeps the window on the screen; x = -5 is stored as fb ff.
xdotool windowmove "$WID" $(dev "-5 200")
check "the window moved to -5,200" wait_geometry "$(dev "-5 200 688 149")"
check "x = -5 is stored as fb ff" wait_settings "$(record_hex 100 0 -5 200 "$START_DIR/")" 1
sleep 0.5
check "no song: the window is not pulled back" test "$(geometry)" = "$(dev "-5 200 688 149")"

# A stored left edge below 10 (here -5) opens the window at 400,440, which the first pass saves.
close_player
start_player
check "stored x -5: the window opens at 400,440" test "$(geometry)" = "$(dev "400 440 688 149")"
check "stored x -5: 400,440 saved in the first pass" wait_settings "$(record_hex 100 0 400 440 "$START_DIR/")" 1

# --- A record written by another program: volume 80, auto-next on, x 5, y 700, and a folder
# followed by a carriage return and more bytes. Start-up uses 400,440; the first save keeps the
# volume and auto-next bytes and only the folder text before the carriage return.
close_player
printf '\x50\x01\x05\x00\xbc\x02/srv/songs/\rstale tail' >"$SETTINGS"
start_player
check "stored 5,700: the window opens at 400,440" test "$(geometry)" = "$(dev "400 440 688 149")"
check "stored 5,700: the record becomes 50 01 90 01 b8 01 and the folder before the CR" \
    wait_settings "$(record_hex 80 1 400 440 /srv/songs/)" 1
check "stored auto-next 1 sets AutoNextCheck" wait_trace "state 19 1" 1

# --- With a song open, a window dragged off the screen comes back.
close_player
mkdir -p "$WORK/music"
make_song "$WORK/music/clamp.mp3" 440 6
start_player "$WORK/music/clamp.mp3"
wait_trace "device play MP3_1" 5 || die "the song did not start"
xdotool windowmove "$WID" $(dev "-100 300")
check "off the left edge: back at x = 5" wait_geometry "$(dev "5 300 688 149")" 2
# Off two edges: the top is fixed in one pass, the left edge in the next.
xdotool windowmove "$WID" $(dev "-100 -50")
check "off the left and top edges: back at 5,5" wait_geometry "$(dev "5 5 688 149")" 2
check "the clamped place 5,5 is saved, with the song's folder" wait_settings "$(record_hex 80 1 5 5 "$WORK/music/")" 1
check "the player still runs after the clamping" player_runs 0

# --- A settings folder the player may not write: the player runs as another user with the folder
# owned by root and mode 0555, and the record in it may only be read.
close_player
printf '\x50\x01\x2c\x01\xc8\x00/srv/songs/' >"$SETTINGS"
old=$(file_hex "$SETTINGS")
chmod 0755 "$XDG_CONFIG_HOME"
chmod 0555 "$(settings_dir)"
chmod 0644 "$SETTINGS"
as_nobody touch "$(settings_dir)/probe" 2>/dev/null && die "the settings folder is writable for uid $NOBODY: the check would prove nothing"
as_nobody bash -c "echo >>'$SETTINGS'" 2>/dev/null && die "the settings file is writable for uid $NOBODY: the check would prove nothing"
start_player_as_nobody
check "read-only settings: the stored position 300,200 is used" test "$(geometry)" = "$(dev "300 200 688 149")"
xdotool windowmove "$WID" $(dev "350 250")
check "read-only settings: the window moved to 350,250" wait_geometry "$(dev "350 250 688 149")"
# The advanced view shows that the loop ran on past the failed save.
click $(dev "13 134")
check "read-only settings: the player still reacts after the failed save" wait_trace "control 45 resize 490,10 185x250" 2
check "read-only settings: the player still runs" player_runs 0
check "read-only settings: the old record is intact" test "$(file_hex "$SETTINGS")" = "$old"
check "read-only settings: nothing else was left in the folder" test "$(ls -A "$(settings_dir)")" = DI3Vavadi.ini
