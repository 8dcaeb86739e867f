#!/usr/bin/env bash
# The real player left to itself: auto-next through a folder of 200 one-second MP3 songs of
# several encodings with a few broken files of the same type among them. It must play through
# them all, and its open file descriptors and resident memory must stay flat from the 20th
# song to the 200th.
# Long: CTest label "long", left out of the default run.
# Usage (inside tests/harness.sh): soak_test.sh PLAYER XTOOL
source "$(dirname "$0")/lib.sh"
setup_test "$1" "$2"
source "$(dirname "$0")/hardening_lib.sh"

songs=200
folder="$WORK/soak"
mkdir -p "$folder"
# Four tones in four kinds of MP3, copied under 200 names (making each one apart would take
# longer than the run): constant and variable bit rates, stereo and mono, 44.1, 48, 32 and
# 22.05 kHz, a title in an ID3v1 tag, in an ID3v2 tag, or none.
freqs=(330 440 550 660)
encodings=("-b 192 --id3v1-only --tt Soak-330" "-V 4 -m m --resample 48 --id3v2-only --tt Soak-440"
    "-b 128 -m j --resample 32" "-b 64 -m m --resample 22.05 --id3v1-only --tt Soak-660")
for i in 0 1 2 3; do
    sox -n -r 44100 -c 2 "$WORK/tone.wav" synth 1 sine "${freqs[$i]}" vol 0.5 2>/dev/null
    # shellcheck disable=SC2086
    lame --quiet ${encodings[$i]} "$WORK/tone.wav" "$WORK/tone-$i.mp3"
done
for n in $(seq -w 1 $songs); do cp "$WORK/tone-$((10#$n % 4)).mp3" "$folder/song-$n.mp3"; done

# Broken files under the song's type: the player says it cannot play one and skips to the next.
# Two in a row would end the run by design (a skip is tried once), so their names put each one
# between two songs in the folder's name order ("song-050-…" sorts just before "song-050.mp3").
head -c 20000 /dev/zero >"$folder/song-050-broken-zeros.mp3"
head -c 20000 /dev/urandom >"$folder/song-100-broken-noise.mp3"
: >"$folder/song-150-broken-empty.mp3"
echo "not a song at all" >"$folder/song-199-broken-text.mp3"
mapfile -t order < <(listing_order "$folder" .mp3)
total=${#order[@]}
broken=$(printf '%s\n' "${order[@]}" | grep -c -- '-broken-')
echo "$total files in the playlist, $broken of them broken"

write_settings_at 100 1 400 440 "$folder/"
start_player "$folder/${order[0]}"
opens() { grep -c '^device OPEN ' "$TRACE"; }

# Resources at the moment of the Nth song: the fewest descriptors and the median resident
# memory of five readings over a second, so a file opened for a moment does not count.
sample() {  # sample: sets FDS and RSS
    local f=() r=()
    for _ in 1 2 3 4 5; do
        f+=("$(fd_count "$PLAYER_PID")")
        r+=("$(rss_kb "$PLAYER_PID")")
        sleep 0.2
    done
    FDS=$(printf '%s\n' "${f[@]}" | sort -n | head -1)
    RSS=$(printf '%s\n' "${r[@]}" | sort -n | sed -n 3p)
}

# Waits until N songs have been opened; fails when the player ends or stops moving on.
wait_opens() {  # wait_opens N
    local last=-1 since=$SECONDS n
    while :; do
        kill -0 "$PLAYER_PID" 2>/dev/null || { tail -20 "$TRACE"; die "the player ended after $(opens) songs"; }
        n=$(opens)
        [ "$n" -ge "$1" ] && return 0
        if [ "$n" != "$last" ]; then last=$n since=$SECONDS; fi
        if [ $((SECONDS - since)) -gt 20 ]; then
            tail -20 "$TRACE"
            die "no new song for 20 s after $n songs"
        fi
        sleep 0.2
    done
}

start=$SECONDS
for n in $(seq 20 20 $songs); do
    wait_opens "$n"
    if [ "$n" -eq 100 ]; then
        record_sink 1 "$WORK/middle.raw"
        rms=$(tone_rms "$WORK/middle.raw")
        check "around song 100 the sink plays (rms $rms)" awk -v r="$rms" 'BEGIN { exit !(r > 0.05) }'
        continue
    fi
    sample
    echo "song $n after $((SECONDS - start)) s: $FDS descriptors, $RSS kB resident"
    [ "$n" -eq 20 ] && fds20=$FDS rss20=$RSS
done
fds200=$FDS rss200=$RSS
check "no descriptor growth from song 20 to 200 ($fds20 -> $fds200)" test "$fds200" -le "$fds20"
check "resident memory grows less than 5 MB from song 20 to 200 ($rss20 -> $rss200 kB)" \
    test $((rss200 - rss20)) -lt 5120

wait_opens "$total"
echo "all $total files reached after $((SECONDS - start)) s"
opened=$(sed -n 's/^device OPEN "\([^"]*\)" .*/\1/p' "$TRACE" | sed 's|.*/||' | sort -u)
missing=$(comm -23 <(printf '%s\n' "${order[@]}" | sort) <(echo "$opened"))
check "every file of the folder was opened (missing: ${missing:-none})" test -z "$missing"
played=$(grep -c '^device OPEN "song-[0-9]*.mp3" Type MPEGVIDEO ALIAS MP3_1 -> 0$' "$TRACE")
check "every song opened without a failure ($played of $((total - broken - 1)) after the first)" \
    test "$played" -ge $((total - broken - 1))
skips=$(grep -c "^text 2 Sorry can't play that song...possible Alienformat! Skipping to next Song in List$" "$TRACE")
check "each broken file was reported and skipped ($skips of $broken)" test "$skips" -ge "$broken"
check "the player still runs" kill -0 "$PLAYER_PID"
"$XTOOL" close "$WID"
wait_exit "$PLAYER_PID" 5 >/dev/null
check "and ends with 0 on its close box (got $EXIT_CODE)" test "$EXIT_CODE" = 0
