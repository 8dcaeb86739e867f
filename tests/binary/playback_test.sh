#!/usr/bin/env bash
# The real player playing a folder of songs: the tone at the sink and the title for the first
# song, Next by button and by media key, auto-next wrapping from the last song to the first,
# Pause and Stop, and the skip over a song that cannot be played.
# Usage (inside tests/harness.sh): playback_test.sh PLAYER XTOOL
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/binplayback_lib.sh"
setup_test "$1" "$2"

declare -A FREQ TITLE
add_song() {  # add_song FOLDER NAME FREQ SECONDS TITLE
    make_song "$1/$2" "$3" "$4" "$5"
    FREQ[$2]=$3
    TITLE[$2]=$5
}

# Records a second of what the sink plays and checks that it is the song's tone.
hears() { hears_tone "${FREQ[$1]}" "$2"; }  # hears NAME WHAT

silent() {  # silent WHAT
    record_sink 1 "$WORK/quiet.raw"
    local r
    r=$(tone_rms "$WORK/quiet.raw")
    check "$1: the sink is silent (rms $r)" less_than "$r" 0.005
}

titled() {  # titled NAME WHAT
    check "$2: the title names ${TITLE[$1]}" wait_since_mark "title 0 Playing: ${TITLE[$1]}" 3
    check "$2: the window is called \"Playing: ${TITLE[$1]}\"" \
        test "$(xdotool getwindowname "$WID")" = "Playing: ${TITLE[$1]}"
}

# A song has started when its open and the play after it are in the trace.
started() {  # started NAME [SECONDS]
    wait_since_mark "device OPEN \"$1\" Type MPEGVIDEO ALIAS MP3_1 -> 0" "${2:-5}" &&
        wait_line_since_mark "device play MP3_1 -> 0" 2 && sleep 0.3
}

# ---- A folder of three songs. ----
music="$WORK/music"
mkdir -p "$music"
add_song "$music" alpha.mp3 440 6 "Alpha Tone"
add_song "$music" beta.mp3 660 5 "Beta Tone"
add_song "$music" gamma.mp3 990 5 "Gamma Tone"
mapfile -t order < <(listing_order "$music" .mp3)
[ "${#order[@]}" -eq 3 ] || die "the folder lists ${#order[@]} songs, not 3"
first=${order[0]} second=${order[1]} third=${order[2]}
echo "playlist order: ${order[*]}"

# Song volume 100 from an earlier run.
write_settings 100 0 "$music/"
start_player "$music/$first"
MARK=0
check "the first song starts 1 s in" wait_trace "device Seek MP3_1 to 1000 -> 0" 3
check "the playlist lists the folder in its own order" \
    test "$(grep '^list 45 add ' "$TRACE" | head -3 | cut -d' ' -f4- | paste -sd' ')" = "${order[*]}"
titled "$first" "first song"
hears "$first" "first song"

# Stop, then Play from the start.
mark_trace
click 92 131
check "Stop sends stop" wait_line_since_mark "device stop MP3_1 -> 0" 2
check "Stop draws the STOPPED banner" wait_since_mark "draw 0 170,1  STOPPED! " 2
check "Stop shows the position 0" wait_line_since_mark "state 3 0" 2
silent "stopped"
mark_trace
click 38 131
check "Play after Stop plays from the start" wait_line_since_mark "device play MP3_1 from 0 -> 0" 2
hears "$first" "played again"

# Pause and resume: the sink falls silent and plays on.
mark_trace
click 65 131
check "Pause sends pause" wait_line_since_mark "device pause MP3_1 -> 0" 2
check "Pause draws the PAUSED banner" wait_since_mark "draw 0 170,1  PAUSED! " 2
silent "paused"
mark_trace
click 65 131
check "the second Pause sends play" wait_line_since_mark "device play MP3_1 -> 0" 2
check "the second Pause draws the FileInfo banner" wait_since_mark "draw 0 170,1  FileInfo:     " 2
hears "$first" "resumed"

# Pressed again 0.7 s later, Pause is a click of its own; two presses 0.1 s apart are a
# double-click, which Pause leaves alone.
mark_trace
click 65 131
sleep 0.4
click 65 131
check "Pause and Pause again 0.7 s later pause and resume" \
    test "$(since_mark | grep -c -x -e 'device pause MP3_1 -> 0' -e 'device play MP3_1 -> 0')" -eq 2
check "both presses are left clicks" test "$(count_since_mark "event 13100 7 0")" -eq 2
# Far enough from the press before for the double-click to start afresh.
sleep 0.6
mark_trace
xdotool mousemove --window "$WID" 65 131 click --repeat 2 --delay 100 1
check "a double-click is reported as one" wait_since_mark "event 13100 7 2" 2
check "its first press pauses and its second does nothing" \
    test "$(since_mark | grep -c -x -e 'device pause MP3_1 -> 0' -e 'device play MP3_1 -> 0')" -eq 1
sleep 0.6
click 65 131

# Next by button, then by the media key.
mark_trace
click 252 131
check "Next opens the second song" started "$second"
check "Next sends the song volume before playing" wait_since_mark "device SetAudio MP3_1 volume to 1000 -> 0" 1
titled "$second" "after Next"
hears "$second" "after Next"

mark_trace
xdotool key XF86AudioNext
check "the next-track key opens the third song" started "$third"
titled "$third" "after the next-track key"
hears "$third" "after the next-track key"

# Auto-next: at the end of the last song the player goes on with the first by itself.
mark_trace
click 280 130
check "AutoNextCheck reports its click" wait_since_mark "event 13100 19 0" 2
check "auto-next opens the first song after the last one ends" started "$first" 8
check "the song the folder lists first is the one started" \
    test "$(since_mark | grep -m1 '^device OPEN ' | cut -d'"' -f2)" = "$first"
titled "$first" "after auto-next"
hears "$first" "after auto-next"
check "auto-next shows no failure" test "$(since_mark | grep -c 'Sorry')" -eq 0
"$XTOOL" close "$WID"
wait_exit "$PLAYER_PID" 5 >/dev/null
check "the player ends with 0 (got $EXIT_CODE)" test "$EXIT_CODE" = 0

# ---- A folder with a song that cannot be played. ----
skip="$WORK/skip"
mkdir -p "$skip"
add_song "$skip" one.mp3 440 3 "One Tone"
add_song "$skip" three.mp3 990 4 "Three Tone"
# Not a song at all, under a song's name.
head -c 40000 /dev/zero >"$skip/two.mp3"
mapfile -t order < <(listing_order "$skip" .mp3)
for i in 0 1 2; do
    [ "${order[$i]}" = two.mp3 ] && broken=$i
done
before=${order[$(((broken + 2) % 3))]}
after=${order[$(((broken + 1) % 3))]}
echo "playlist order: ${order[*]}; $before ends, two.mp3 fails, $after follows"

write_settings 100 1 "$skip/"
start_player "$skip/$before"
check "auto-next is checked from the settings" test "$(grep -c '^state 19 1' "$TRACE")" -ge 1
mark_trace
check "auto-next reaches the broken song" wait_since_mark 'device OPEN "two.mp3" Type MPEGVIDEO ALIAS MP3_1' 6
check "the broken song is reported and skipped" \
    wait_since_mark "text 2 Sorry can't play that song...possible Alienformat! Skipping to next Song in List" 3
check "the song after it is opened" started "$after"
check "the song after it starts 750 ms in" wait_since_mark "device Seek MP3_1 to 750 -> 0" 1
seek_line=$(since_mark | grep -n -m1 '^device Seek MP3_1 to 750 -> 0$' | cut -d: -f1)
play_line=$(since_mark | grep -n '^device play MP3_1 -> 0$' | tail -1 | cut -d: -f1)
check "the seek comes before the play" test "${seek_line:-0}" -gt 0 -a "${seek_line:-0}" -lt "${play_line:-0}"
sleep 0.3
shown=$(since_mark | tail -n +"${play_line:-1}" | sed -n 's/^state 3 //p' | head -1)
check "the position shown after the skip starts from 750 ms (first shown: $shown)" \
    awk -v p="$shown" 'BEGIN { exit !(p != "" && p >= 750 && p < 2000) }'
titled "$after" "after the skip"
hears "$after" "after the skip"
