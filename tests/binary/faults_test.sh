#!/usr/bin/env bash
# The real player when the world around it fails: the sound server dies during playback and comes
# back; the playing song and the next one are deleted; the settings folder cannot be written; the
# X server goes away.
# Usage (inside tests/harness.sh): faults_test.sh PLAYER XTOOL
source "$(dirname "$0")/lib.sh"
setup_test "$1" "$2"
source "$(dirname "$0")/hardening_lib.sh"

# ---- The sound server is killed during playback, and a new one comes up. ----
# A server of the test's own in a runtime folder of its own, so the harness's server and the
# other tests are left alone.
harness_runtime=$XDG_RUNTIME_DIR
export XDG_RUNTIME_DIR="$WORK/runtime"
start_private_pulse "$XDG_RUNTIME_DIR"
music="$WORK/music"
mkdir -p "$music"
declare -A FREQ=([a.mp3]=440 [b.mp3]=660 [c.mp3]=990)
# Long enough to be still playing when the clicks come after the server's death.
for song in a.mp3 b.mp3 c.mp3; do make_song "$music/$song" "${FREQ[$song]}" 12; done
mapfile -t order < <(listing_order "$music" .mp3)
write_settings_at 100 0 400 440 "$music/"
start_player "$music/${order[0]}"
MARK=0
check "the first song starts" song_started "$music/${order[0]}"
sleep 0.3
hears_tone "${FREQ[${order[0]}]}" "before the server dies"

stop_pid "$PULSE_PID" KILL || die "the sound server did not die"
sleep 1
check "the player survives its sound server" kill -0 "$PLAYER_PID"
cpu=$(cpu_percent "$PLAYER_PID" 2)
check "without a server the player does not spin (${cpu}% of a core)" less_than "$cpu" 50
mark_trace
click 65 131
check "a click on Pause still reaches the song device" wait_since_mark "device pause MP3_1 -> " 3
# Apart enough not to make a double click.
sleep 0.7
mark_trace
click 65 131
check "a second click on Pause resumes" wait_since_mark "device play MP3_1 -> " 3

start_private_pulse "$XDG_RUNTIME_DIR"
mark_trace
click 252 131
check "Next opens the second song once a server is back" song_started "${order[1]}" 5
sleep 0.3
hears_tone "${FREQ[${order[1]}]}" "the next song, on the new server"
closes_cleanly "after the sound server came back"
stop_pid "$PULSE_PID"
export XDG_RUNTIME_DIR=$harness_runtime

# ---- The playing song and the next one are deleted from the folder. ----
gone="$WORK/gone"
mkdir -p "$gone"
for song in a.mp3 b.mp3 c.mp3; do make_song "$gone/$song" "${FREQ[$song]}" 3; done
mapfile -t order < <(listing_order "$gone" .mp3)
write_settings_at 100 1 400 440 "$gone/"
cp "$XDG_CONFIG_HOME/DI3Vavadi/DI3Vavadi.ini" "$WORK/settings-before"
start_player "$gone/${order[0]}"
MARK=0
check "auto-next: the first song starts" song_started "$gone/${order[0]}"
rm "$gone/${order[0]}" "$gone/${order[1]}"
mark_trace
check "at its end the one song left is opened" song_started "${order[2]}" 10
check "no deleted song is opened" test "$(since_mark | grep -c -e "OPEN \"${order[0]}\"" -e "OPEN \"${order[1]}\"")" -eq 0
sleep 0.3
hears_tone "${FREQ[${order[2]}]}" "the song left in the folder"

# The last one goes too: at its end the folder has nothing left to play.
rm "$gone/${order[2]}"
mark_trace
check "an empty folder gives the skip message" \
    wait_since_mark "text 2 Sorry can't play that song...possible Alienformat! Skipping to next Song in List" 10
check "and the skip that finds nothing ends with the failure message" \
    wait_line_since_mark "text 2 Sorry can't play that song...possible Alienformat!" 3
sleep 1
check "the player runs on" kill -0 "$PLAYER_PID"
mark_trace
click 38 131
check "it still answers a click on Play" wait_since_mark "event 13100 6 " 3
closes_cleanly "after the folder emptied"
check "the settings file is whole" cmp -s "$WORK/settings-before" "$XDG_CONFIG_HOME/DI3Vavadi/DI3Vavadi.ini"

# ---- The settings folder cannot be written. ----
folder="$XDG_CONFIG_HOME/DI3Vavadi"
# A writable folder first: moving the window is saved, which is what the read-only run must not
# manage and must survive.
write_settings_at 55 1 300 200 "$music/"
start_player
check "the window opens where the settings say" test "$(geometry | cut -d' ' -f1,2)" = "300 200"
xdotool windowmove "$WID" 350 250
sleep 1
closes_cleanly "writable settings"
check "a writable folder takes the moved position" \
    test "$(od -An -tx1 -j2 -N4 "$folder/DI3Vavadi.ini" | tr -d ' ')" = "5e01fa00"

write_settings_at 55 1 300 200 "$music/"
cp "$folder/DI3Vavadi.ini" "$WORK/settings-before"
PLAYER_RW=$PLAYER
PLAYER=$(readonly_player "$folder")
start_player
PLAYER=$PLAYER_RW
check "read-only settings: the window opens where they say" test "$(geometry | cut -d' ' -f1,2)" = "300 200"
check "read-only settings: auto-next is read from them" wait_trace "state 19 1" 2
xdotool windowmove "$WID" 350 250
mark_trace
click 302 131
check "read-only settings: the auto-next button still answers" wait_since_mark "state 19 0" 3
sleep 1
check "read-only settings: the player runs on" kill -0 "$PLAYER_PID"
closes_cleanly "read-only settings"
chmod -R u+w "$folder" 2>/dev/null
check "read-only settings: the old file is intact" cmp -s "$WORK/settings-before" "$folder/DI3Vavadi.ini"
check "read-only settings: nothing else was left in the folder" \
    test "$(find "$folder" -mindepth 1 | wc -l)" -eq 1

# ---- The X server goes away. ----
start_private_xvfb
harness_display=$DISPLAY
export DISPLAY=$XVFB_DISPLAY
start_player
export DISPLAY=$harness_display
out="$WORK/player-$((${#PLAYER_PIDS[@]} - 1)).out"
stop_pid "$XVFB_PID" || die "the test's own Xvfb did not stop"
wait_exit "$PLAYER_PID" 5 >/dev/null
check "without its X server the player ends (exit code $EXIT_CODE)" test "$EXIT_CODE" != running
check "with a failure exit code" test "$EXIT_CODE" != 0 -a "$EXIT_CODE" != running
check "and says why on stderr: $(tail -1 "$out")" grep -q "connection to the X display was lost" "$out"
if [ "$EXIT_CODE" = running ]; then
    cpu=$(cpu_percent "$PLAYER_PID" 2)
    echo "the player still runs without its X server, using ${cpu}% of a core"
fi
