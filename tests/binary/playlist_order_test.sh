#!/usr/bin/env bash
# The real player's playlist in a file manager's order, whatever order the file system lists
# the folder in: the list, the count, Next, Previous and auto-next follow it, and of a folder
# with more songs than the table holds, the first 1024 by name are kept.
# Usage (inside tests/harness.sh): playlist_order_test.sh PLAYER XTOOL
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/binplayback_lib.sh"
setup_test "$1" "$2"

opened() {  # opened NAME [SECONDS]: NAME is the next song opened after the mark
    wait_since_mark "device OPEN " "${2:-5}" &&
        test "$(since_mark | grep -m1 '^device OPEN ' | cut -d'"' -f2)" = "$1"
}

# ---- An album whose names differ in case, digit count and leading zeros. ----
album="$WORK/album"
mkdir -p "$album"
order=("Track 1.mp3" "Track 2.mp3" "Track 03.mp3" "Track 3.mp3" "track 3.MP3" "Track 10.mp3")
# Made in reverse, so that neither the order of making nor ext4's hash order is the one wanted.
for ((i = ${#order[@]} - 1; i >= 0; i--)); do
    make_song "$WORK/song.mp3" $((300 + 100 * i)) 3
    mv "$WORK/song.mp3" "$album/${order[$i]}"
done
echo "the folder lists: $(ls -U "$album" | paste -sd'|')"

write_settings 100 0 "$album/"
start_player "$album/Track 2.mp3"
MARK=0
check "the list shows the album in name order" \
    test "$(grep '^list 45 add ' "$TRACE" | cut -d' ' -f4- | paste -sd'|')" = "$(printf '%s|' "${order[@]}" | sed 's/|$//')"
check "the count reads 6" wait_trace "draw 0 610,0 Playlist Entries:6" 2
check "Track 2 is highlighted (row 1)" test "$(grep '^state 45 ' "$TRACE" | tail -1)" = "state 45 1"

mark_trace
click 252 131
check "Next after Track 2 opens Track 03" opened "Track 03.mp3"
for want in "Track 2.mp3" "Track 1.mp3" "Track 10.mp3"; do
    sleep 0.3
    mark_trace
    click 222 131
    check "Previous opens $want" opened "$want"
done

# Auto-next at the end of the last song goes on with the first.
mark_trace
click 280 130
check "auto-next after Track 10 opens Track 1" opened "Track 1.mp3" 8
"$XTOOL" close "$WID"
wait_exit "$PLAYER_PID" 5 >/dev/null

# ---- A folder of 1030 songs: the first 1024 by name are kept, in that order. ----
many="$WORK/many"
mkdir -p "$many"
make_song "$many/s1.mp3" 440 2
for i in $(seq 2 1030); do : >"$many/s$i.mp3"; done
write_settings 100 0 "$many/"
start_player "$many/s1.mp3"
check "the count reads 1024" wait_trace "draw 0 610,0 Playlist Entries:1024" 3
check "the list holds s1 to s1024 in order" \
    test "$(grep '^list 45 add ' "$TRACE" | cut -d' ' -f4- | paste -sd' ')" = "$(seq -f 's%g.mp3' 1 1024 | paste -sd' ')"
