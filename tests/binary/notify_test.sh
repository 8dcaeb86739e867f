#!/usr/bin/env bash
# The notification on a song change, from the real player on a session bus of the test's own,
# shown by a notification server of ours that records every call it gets. Without the options
# file nothing is sent; turned on in the menu, the song playing is announced and the options
# file holds `notify=1`. Started again with it, each song that starts is announced once, by the title
# and artists of its tags and its cover art as kept in the cache folder (an MP3 with an ID3v2
# tag and a picture, an Ogg file with two artists, a FLAC file in FLAC mode, a WAVE file by its
# name), and every notification replaces the one before. Stopping and playing the same song
# again is no change. Once the server is gone, each song change is one call and nothing on
# stderr.
# Usage (inside tests/harness.sh): notify_test.sh PLAYER XTOOL NOTIFICATION_DAEMON
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/binplayback_lib.sh"
setup_test "$1" "$2"
NOTIFYD=$(realpath "$3")

start_session_bus
export XDG_CACHE_HOME="$WORK/cache"

MPRIS=org.mpris.MediaPlayer2.orlina
OBJ=/org/mpris/MediaPlayer2
PLAYER_IF=org.mpris.MediaPlayer2.Player
CALLS="$WORK/calls.txt"

# The songs, each in a folder of its own, made from a tone and tagged by the usual tools.
music="$WORK/music"
mkdir -p "$music"/{mp3,ogg,flac,wav}
sox -n -r 44100 -c 2 -b 16 "$WORK/tone.wav" synth 20 sine 440 vol 0.5 2>/dev/null
ffmpeg -nostdin -v error -y -f lavfi -i color=c=0x3366cc:s=16x16 -frames:v 1 "$WORK/cover.png" \
    || die "ffmpeg made no cover picture"
lame --quiet --id3v2-only --tt "Morning & Tone" --ta "Ada Lind" --ti "$WORK/cover.png" \
    "$WORK/tone.wav" "$music/mp3/morning.mp3" || die "lame failed"
oggenc -Q -t "Evening Tone" -a "Bo" -o "$music/ogg/evening.ogg" "$WORK/tone.wav" \
    && vorbiscomment -a -t "ARTIST=Cy" "$music/ogg/evening.ogg" || die "oggenc or vorbiscomment failed"
flac -s -f -T "TITLE=Noon Tone" -T "ARTIST=Dee" -o "$music/flac/noon.flac" "$WORK/tone.wav" 2>/dev/null \
    && metaflac --import-picture-from="3||||$WORK/cover.png" "$music/flac/noon.flac" || die "flac or metaflac failed"
cp "$WORK/tone.wav" "$music/wav/plain tone.wav"

start_server() {
    : >"$CALLS"
    "$NOTIFYD" "$CALLS" >"$WORK/notifyd.out" 2>&1 &
    SERVER_PID=$!
    for _ in $(seq 100); do grep -q ready "$WORK/notifyd.out" && return 0; sleep 0.05; done
    cat "$WORK/notifyd.out"
    die "the notification server did not start"
}
stop_server() { kill "$SERVER_PID"; wait "$SERVER_PID" 2>/dev/null; }
# Every call to the notification interface on the bus, answered or not.
dbus-monitor --session "type='method_call',interface='org.freedesktop.Notifications'" >"$WORK/monitor.txt" 2>&1 &
MONITOR_PID=$!
for _ in $(seq 100); do grep -q NameAcquired "$WORK/monitor.txt" && break; sleep 0.05; done
calls_on_bus() { grep -c "interface=org.freedesktop.Notifications;" "$WORK/monitor.txt" || true; }

notifies() { grep -c '^Notify' "$CALLS" || true; }
# The value of KEY in the Nth Notify call the server got.
notified() {  # notified N KEY
    grep '^Notify' "$CALLS" | sed -n "$1p" | tr '\t' '\n' | sed -n "s/^$2=//p"
}
wait_notifies() {  # wait_notifies COUNT
    for _ in $(seq 50); do [ "$(notifies)" -ge "$1" ] && return 0; sleep 0.1; done
    cat "$CALLS"
    return 1
}
open_uri() { busctl --user --timeout=5 call $MPRIS $OBJ $PLAYER_IF OpenUri s "file://$1" >/dev/null; }
player_call() { busctl --user --timeout=5 call $MPRIS $OBJ $PLAYER_IF "$@" >/dev/null; }
status() { busctl --user --timeout=2 get-property $MPRIS $OBJ $PLAYER_IF PlaybackStatus | awk '{print $2}'; }
wait_status() {  # wait_status STATUS
    for _ in $(seq 50); do [ "$(status)" = "\"$1\"" ] && return 0; sleep 0.1; done
    return 1
}

expect() {  # expect N WHAT KEY VALUE
    local got; got=$(notified "$1" "$3")
    check "$2: $3 is \"$4\" (got \"$got\")" test "$got" = "$4"
}

start_server
write_settings 100 0 "$music/mp3/"

# Without the options file: songs change, the server hears nothing.
start_player "$music/mp3/morning.mp3"
check "the first song plays" wait_status Playing
open_uri "$music/ogg/evening.ogg"
check "the second song plays" wait_status Playing
sleep 1.5
check "without the options file no notification is sent (calls: $(calls_on_bus))" test "$(calls_on_bus)" = 0

# The option turned on in the menu, opened on a frame spot (right of the song volume slider),
# with the keys: its last row. The song playing is announced at once.
mark_trace
click 430 100 3
check "a right click on the frame opens the menu" wait_since_mark "menu 0 " 3
xdotool key Up Return
# Its row's number depends on how many outputs the server lists: the choice is known by its text.
chosen_notify() {
    local end=$((SECONDS + 3))
    while [ $SECONDS -le $end ]; do
        since_mark | grep -qE '^menu chosen [0-9]+ Notify on song change' && return 0
        sleep 0.1
    done
    return 1
}
check "Notify on song change is chosen" chosen_notify
check "the options file holds notify=1" grep -qx "notify=1" "$XDG_CONFIG_HOME/DI3Vavadi/options"
check "the song playing when it is turned on is announced" wait_notifies 1
expect 1 "turned on" summary "Evening Tone"
closes_cleanly "after turning it on"

# Started again with the option on, as the options file keeps it.
: >"$CALLS"
start_player "$music/mp3/morning.mp3"
check "the first song is announced" wait_notifies 1
expect 1 "MP3" summary "Morning & Tone"
expect 1 "MP3" body "Ada Lind"
expect 1 "MP3" replaces 0
expect 1 "MP3" app "Korvane Orlina Player"
art=$(notified 1 image-path)
check "MP3: the image is the cover art kept in the player's cache folder ($art)" \
    bash -c '[[ "$1" == file://"$2"/orlina-player/* ]]' _ "$art" "$XDG_CACHE_HOME"
check "MP3: the image file holds the embedded picture" cmp -s "${art#file://}" "$WORK/cover.png"
first_id=$(notified 1 id)

open_uri "$music/ogg/evening.ogg"
check "the Ogg file is announced" wait_notifies 2
expect 2 "Ogg" summary "Evening Tone"
expect 2 "Ogg" body "Bo, Cy"
expect 2 "Ogg" image-path ""
expect 2 "Ogg: it replaces the notification before" replaces "$first_id"

# The same song stopped and played again, and paused and resumed, is no change.
player_call Stop
check "the song stops" wait_status Stopped
player_call Play
check "the song plays again" wait_status Playing
player_call Pause
player_call Play
sleep 1.5
check "the same song again is not announced again ($(notifies) notifications)" test "$(notifies)" = 2

open_uri "$music/flac/noon.flac"
check "the FLAC file is announced" wait_notifies 3
expect 3 "FLAC" summary "Noon Tone"
expect 3 "FLAC" body "Dee"
expect 3 "FLAC: the same picture is the same cache file" image-path "$art"
expect 3 "FLAC" replaces "$first_id"

open_uri "$music/wav/plain tone.wav"
check "the WAVE file is announced" wait_notifies 4
expect 4 "WAVE: the file name without its ending" summary "plain tone"
expect 4 "WAVE" body ""
expect 4 "WAVE" replaces "$first_id"
check "one notification a song ($(notifies))" test "$(notifies)" = 4

# The server goes: each song change is one call, with nothing said.
stop_server
output_before=$(stat -c %s "$WORK/player-1.out")
calls_before=$(calls_on_bus)
open_uri "$music/mp3/morning.mp3"
check "the next song plays" wait_status Playing
sleep 3
check "without a server one call for the song change ($(($(calls_on_bus) - calls_before)))" \
    test "$(($(calls_on_bus) - calls_before))" = 1
open_uri "$music/ogg/evening.ogg"
check "the song after plays" wait_status Playing
sleep 3
check "and one call for the song after ($(($(calls_on_bus) - calls_before)) in all)" \
    test "$(($(calls_on_bus) - calls_before))" = 2
check "the player says nothing about it ($(tail -c +$((output_before + 1)) "$WORK/player-1.out"))" \
    test "$(stat -c %s "$WORK/player-1.out")" = "$output_before"

# A server that comes back shows the next song.
start_server
open_uri "$music/flac/noon.flac"
check "a server started later shows the next song" wait_notifies 1
expect 1 "later server" summary "Noon Tone"
closes_cleanly "with notifications"

kill "$MONITOR_PID" 2>/dev/null
wait "$MONITOR_PID" 2>/dev/null
stop_server
