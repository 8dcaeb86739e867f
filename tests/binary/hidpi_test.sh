#!/usr/bin/env bash
# The real player on a HiDPI screen: with ORLINA_SCALE=2, or with Xft.dpi 144 on the X server,
# the window and its controls come out at twice the size, the skin from its own sharp drawings,
# clicks at twice the coordinates reach the same controls, and the settings keep the window's
# position in the player's own pixels. ORLINA_SCALE=1 keeps the normal size on such a server;
# any other value is named and left to the server's resolution.
# Usage (inside tests/harness.sh): hidpi_test.sh PLAYER XTOOL
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/binsettings_lib.sh"
source "$(dirname "$0")/binplayback_lib.sh"
setup_test "$1" "$2"
SKIN_2X=$(realpath "$(dirname "$0")/../../assets/images_2x")
SKIN_1X=$(realpath "$(dirname "$0")/../../assets/images")
command -v xrdb >/dev/null || die "xrdb (x11-xserver-utils) is needed to set Xft.dpi"

# A server of the test's own: its resources are changed below, and its screen of twice the
# harness's size holds the doubled window where the normal one sits on the harness's screen.
start_own_display 2560x2048
check "the test's X server has no Xft.dpi of its own" test -z "$(xrdb -query | grep -i '^Xft.dpi')"

music="$WORK/music"
mkdir -p "$music"
make_song "$music/song.mp3" 440 30
write_settings 100 0 "$music/"   # the window at 400,440

# --- ORLINA_SCALE=2: twice the size at twice the position the settings give.
export ORLINA_SCALE=2
start_player "$music/song.mp3"
wait_trace "device play MP3_1" 5 || die "the song did not start"
check "scale 2: the window is 1376x298 at 800,880" wait_geometry "800 880 1376 298" 3
check "scale 2: the settings keep 400,440" wait_settings "$(record_hex 100 0 400 440 "$music/")" 2

# The Play button (24x24 at 26,119) shows the double-size drawing itself, not the normal one
# with its pixels doubled.
import -window "$WID" -crop 48x48+52+238 +repage "$WORK/play.png" 2>/dev/null
convert "$SKIN_1X/00_play.jpg" -filter point -resize 200% "$WORK/play-doubled.png"
sharp=$(compare -metric RMSE "$WORK/play.png" "$SKIN_2X/00_play.jpg" null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p')
doubled=$(compare -metric RMSE "$WORK/play.png" "$WORK/play-doubled.png" null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p')
echo "Play button against the 2x drawing: $sharp; against the doubled 1x one: $doubled"
check "scale 2: the Play button is the 2x drawing" less_than "$sharp" 0.01
check "scale 2: ... and not the normal one enlarged" less_than 0.03 "$doubled"
colour=$("$XTOOL" pixel "$WID" 1350 60)
check "scale 2: the window's right end is drawn in the window's grey (pixel $colour)" test "$colour" = f0f0f0

# Clicks at twice the layout's coordinates: Stop (92,131), then Play (38,131).
mark_trace
click 184 262
check "scale 2: a click on Stop stops the song" wait_line_since_mark "device stop MP3_1 -> 0" 3
mark_trace
click 76 262
check "scale 2: a click on Play plays it from the start" wait_line_since_mark "device play MP3_1 from 0 -> 0" 3

# A window moved to 600,300 on the screen is at 300,150 for the player and in its settings.
xdotool windowmove "$WID" 600 300
check "scale 2: the window moved to 600,300" wait_geometry "600 300 1376 298" 3
check "scale 2: the settings store 300,150" wait_settings "$(record_hex 100 0 300 150 "$music/")" 2
close_player

# --- Without ORLINA_SCALE on a server of 100 dpi: the normal size, at the stored 300,150.
unset ORLINA_SCALE
start_player
check "100 dpi: the window is 688x149 at 300,150" wait_geometry "300 150 688 149" 3
close_player

# --- Xft.dpi 144 on the server: twice the size, at twice the stored position.
echo "Xft.dpi: 144" | xrdb -merge
check "Xft.dpi is 144 on the test's server" test "$(xrdb -query | awk -F'\t' '/^Xft.dpi:/ {print $2}')" = 144
start_player
check "Xft.dpi 144: the window is 1376x298 at 600,300" wait_geometry "600 300 1376 298" 3
check "Xft.dpi 144: the settings keep 300,150" wait_settings "$(record_hex 100 0 300 150 "$music/")" 2
close_player

# --- ORLINA_SCALE=1 wins over Xft.dpi 144.
export ORLINA_SCALE=1
start_player
check "ORLINA_SCALE=1 at 144 dpi: the window is 688x149 at 300,150" wait_geometry "300 150 688 149" 3
close_player

# --- A value the player cannot use is named, and the server's 144 dpi decides.
export ORLINA_SCALE=1.5
start_player
check "ORLINA_SCALE=1.5: the window is 1376x298 at 600,300" wait_geometry "600 300 1376 298" 3
check "ORLINA_SCALE=1.5: the player says it is ignored" grep -q "ORLINA_SCALE=1.5 is ignored" "$WORK/player-$((${#PLAYER_PIDS[@]} - 1)).out"
close_player
unset ORLINA_SCALE
