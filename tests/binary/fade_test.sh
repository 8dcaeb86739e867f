#!/usr/bin/env bash
# The real player's fade-out and cross-fade at the PulseAudio sink: a tone falls to silence over
# its song's last seconds; with cross-fade and auto-next the tones of two songs sound together
# for the overlap, without a gap or a dip, and the second one goes on alone.
# Usage (inside tests/harness.sh): fade_test.sh PLAYER XTOOL
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/fadeout_lib.sh"
setup_test "$1" "$2"
trap 'pactl set-sink-volume @DEFAULT_SINK@ 100% 2>/dev/null; teardown_test' EXIT
pactl set-sink-volume @DEFAULT_SINK@ 100%

# --- Fade-out: a 12 s tone started from the command line (at 1 s) fades over 7 s .. 12 s.
music="$WORK/fade"
mkdir -p "$music"
make_song "$music/tone.wav" 440 12
fade_settings 100 0 "$music/"
start_player "$music/tone.wav"
wait_trace "device play MP3_1 -> 0" 3 || die "the song did not start"
click 13 134
wait_trace "window 0 resize" 2 || die "the window did not grow to the advanced view"
mark_trace
click 256 242
check "FadeOutCheck reports its click" wait_since_mark "event 13100 51 0" 2
record_sink 11 "$WORK/fadeout.raw"

levels=$(since_mark | sed -n 's/^device SetAudio MP3_1 volume to \([0-9]*\) -> 0$/\1/p' | paste -sd' ')
echo "volume commands: $levels"
check "the fade sends falling volumes down to 0" awk -v l="$levels" 'BEGIN {
    n = split(l, v, " "); if (n < 20 || v[1] < 900) exit 1
    for (i = 2; i < n; i++) if (v[i] + 0 >= v[i - 1] + 0) exit 1
    exit !(v[n - 1] == 0 && v[n] == 1000) }'
check "the fade draws FADEOUT ACTIVE" wait_since_mark "draw 0 170,1  FADEOUT ACTIVE " 0
check "the song waits at its start after the fade, with the FILEINFO banner" \
    wait_since_mark "draw 0 170,1         FILEINFO:       " 0

window_levels "$WORK/fadeout.raw" 0.25 >"$WORK/fadeout.levels"
read -r full fullEnd quietStart falling after < <(awk '
    { t[NR] = $1; r[NR] = $2; if ($2 > full) full = $2 }
    END {
        for (i = 1; i <= NR; i++) if (r[i] >= 0.8 * full) last = i
        for (i = last + 1; i <= NR; i++) if (r[i] <= 0.02 * full) { quiet = i; break }
        falling = quiet > 0
        for (i = last + 1; i <= quiet; i++) if (r[i] > r[i - 1] * 1.05) falling = 0
        m = 0
        for (i = quiet; quiet && i <= NR; i++) if (r[i] > m) m = r[i]
        print full, t[last], (quiet ? t[quiet] : -1), falling, m }' "$WORK/fadeout.levels")
echo "full level $full until ${fullEnd}s, 2 % of it from ${quietStart}s; loudest after: $after"
check "the tone plays at its level before the fade" awk -v f="$full" 'BEGIN { exit !(f > 0.2) }'
# The level is perceptual: 80 % of the amplitude is reached 0.4 s into the five seconds and 2 %
# about 1.4 s before the end, so the fall between them takes about 3.3 s (an abrupt end: 0).
check "the level falls over the last seconds (${fullEnd}s to ${quietStart}s)" \
    awk -v a="$fullEnd" -v b="$quietStart" 'BEGIN { exit !(b > 0 && b - a >= 2.5 && b - a <= 4.5) }'
check "the level falls step by step, never rising" test "$falling" = 1
check "then the sink stays silent (loudest $after)" awk -v m="$after" -v f="$full" 'BEGIN { exit !(m <= 0.02 * f) }'

# --- Cross-fade: a 12 s song (from 1 s) with auto-next; the other song of the folder, 20 s
# long, starts 5 s before the first ends, and goes on alone for 10 s before its own cross-fade.
xfade="$WORK/xfade"
mkdir -p "$xfade"
make_song "$xfade/one.wav" 440 12
make_song "$xfade/two.wav" 1000 20
first=one.wav second=two.wav
declare -A freq=([one.wav]=440 [two.wav]=1000)
fade_settings 100 1 "$xfade/"
start_player "$xfade/$first"
wait_trace "device play MP3_1 -> 0" 3 || die "the first song did not start"
check "auto-next is on from the settings" wait_trace "state 19 1" 1
click 13 134
wait_trace "window 0 resize" 2 || die "the window did not grow to the advanced view"
mark_trace
click 326 182
check "XFadeCheck reports its click" wait_since_mark "event 13100 52 0" 2
record_sink 11 "$WORK/xfade.raw"

check "the second song opens on the other alias" wait_since_mark "device OPEN \"$second\" Type MPEGVIDEO ALIAS MP3_2 -> 0" 0
check "it starts silent" wait_since_mark "device SetAudio MP3_2 volume to 0 -> 0" 0
check "it plays" wait_since_mark "device play MP3_2 -> 0" 0
check "the first song is closed once it has played out" wait_since_mark "device close MP3_1 -> 0" 0
check "the cross-fade draws XFADE ACTIVE" wait_since_mark "draw 0 170,1  XFADE ACTIVE " 0
check "the file line names the second song" wait_since_mark "text 2 File:$xfade/$second" 0
after_close=$(since_mark | sed -n '/^device close MP3_1 -> 0$/,$p')
check "the position display follows the second song on channel 1" \
    bash -c "grep -q '^device status MP3_2 position' <<<'$after_close' && grep -q '^state 3 [1-9]' <<<'$after_close'"

window_levels "$WORK/xfade.raw" 0.5 "${freq[$first]}" "${freq[$second]}" >"$WORK/xfade.levels"
read -r startOne startTwo endOne endTwo both evenness < <(awk '
    { n++; r[n] = $2; a[n] = $3; b[n] = $4; if ($3 > fa) fa = $3; if ($4 > fb) fb = $4; if ($2 > mr) mr = $2 }
    END {
        both = 0; minr = 1
        for (i = 1; i <= n; i++) { if (a[i] >= 0.1 * fa && b[i] >= 0.1 * fb) both++; if (r[i] < minr) minr = r[i] }
        printf "%.3f %.3f %.3f %.3f %d %.3f\n", a[1] / fa, b[1] / fb, a[n] / fa, b[n] / fb, both * 0.5, minr / mr }' \
    "$WORK/xfade.levels")
echo "first window: $startOne / $startTwo, last window: $endOne / $endTwo (of each tone's loudest);" \
     "both heard for ${both}s; quietest window at $evenness of the loudest"
check "at first only the first song is heard" \
    awk -v a="$startOne" -v b="$startTwo" 'BEGIN { exit !(a >= 0.8 && b < 0.02) }'
check "both songs are heard together for at least 3 s (${both}s)" awk -v s="$both" 'BEGIN { exit !(s >= 3) }'
check "the second song goes on alone" awk -v a="$endOne" -v b="$endTwo" 'BEGIN { exit !(b >= 0.8 && a < 0.02) }'
check "no gap and no dip across the overlap" awk -v e="$evenness" 'BEGIN { exit !(e >= 0.6) }'

# The player goes on with the second song on channel 1: Pause silences it.
mark_trace
click 65 131
check "Pause pauses the song that plays" wait_since_mark "device pause MP3_2 -> 0" 2
sleep 0.3
record_sink 1 "$WORK/paused.raw"
check "paused, the sink is silent" awk -v r="$(tone_rms "$WORK/paused.raw")" 'BEGIN { exit !(r < 0.002) }'
