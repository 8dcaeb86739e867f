# Helpers of the playback, volume and feature tests of the real binary, beyond lib.sh.
# Sourced after lib.sh and setup_test.

# The sink is shared by every test of a harness run: whatever a test does to its volume is
# undone when it ends, pass or fail.
keep_sink_volume() {
    trap 'pactl set-sink-volume @DEFAULT_SINK@ 100% 2>/dev/null; teardown_test' EXIT
}

# A settings file as an earlier run would have left it: song volume, auto-next, the default
# window position and the folder.
write_settings() {  # write_settings VOLUME AUTONEXT FOLDER
    mkdir -p "$XDG_CONFIG_HOME/DI3Vavadi"
    printf "\\x$(printf %02x "$1")\\x$(printf %02x "$2")\\x90\\x01\\xb8\\x01%s" "$3" \
        >"$XDG_CONFIG_HOME/DI3Vavadi/DI3Vavadi.ini"
}

# A song of two tones one after the other (a WAVE file is exactly as long as the tones; an MP3
# gets the encoder's padding and an ID3v1 title).
make_two_tone_song() {  # make_two_tone_song FILE FREQ1 SECONDS1 FREQ2 SECONDS2 [TITLE]
    local file=$1 title=${6:-}
    sox -n -r 44100 -c 2 "$WORK/part1.wav" synth "$3" sine "$2" vol 0.5 2>/dev/null
    sox -n -r 44100 -c 2 "$WORK/part2.wav" synth "$5" sine "$4" vol 0.5 2>/dev/null
    case "$file" in
        *.wav) sox "$WORK/part1.wav" "$WORK/part2.wav" "$file" ;;
        *) sox "$WORK/part1.wav" "$WORK/part2.wav" "$WORK/tone.wav"
           lame --quiet -b 192 --id3v1-only ${title:+--tt "$title"} "$WORK/tone.wav" "$file" ;;
    esac
}

# The songs of a folder in the order the folder lists them, which is the playlist's order.
listing_order() {  # listing_order FOLDER SUFFIX
    (cd "$1" && ls -U -1 | grep -i -- "$2\$")
}

# Trace lines written from now on are the ones the next waits look at.
mark_trace() { MARK=$(wc -l <"$TRACE"); }

since_mark() { tail -n +"$((MARK + 1))" "$TRACE"; }

wait_since_mark() {  # wait_since_mark TEXT [SECONDS]: TEXT in a line written after the mark
    local text=$1 secs=${2:-5}
    local end=$((SECONDS + secs))
    while [ $SECONDS -le $end ]; do
        grep -qF -- "$text" < <(since_mark) && return 0
        sleep 0.1
    done
    return 1
}

count_since_mark() { since_mark | grep -cxF -- "$1" || true; }

# The whole line written after the mark, exactly (for commands that are prefixes of others).
wait_line_since_mark() {  # wait_line_since_mark LINE [SECONDS]
    local line=$1 secs=${2:-5}
    local end=$((SECONDS + secs))
    while [ $SECONDS -le $end ]; do
        grep -qxF -- "$line" < <(since_mark) && return 0
        sleep 0.1
    done
    return 1
}

# RMS amplitude of a stretch of a recording; with LOWCUT, of what lies above that frequency only
# (a steep high-pass, so a low tone leaves nothing).
window_rms() {  # window_rms FILE START LENGTH [LOWCUT]
    local effects=(trim "$2" "$3")
    [ -n "${4:-}" ] && effects+=(sinc "$4")
    sox -t raw -r 44100 -e signed -b 16 -c 2 "$1" -n "${effects[@]}" stat 2>&1 |
        awk '/RMS +amplitude/ {print $3}'
}

window_freq() {  # window_freq FILE START LENGTH
    sox -t raw -r 44100 -e signed -b 16 -c 2 "$1" -n trim "$2" "$3" remix - stat 2>&1 | awk '/Rough/ {print int($3)}'
}

less_than() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a != "" && a + 0 < b + 0) }'; }

# The last position the window showed (PositionSlider's state), and the wall clock in ms.
last_position() { grep '^state 3 ' "$TRACE" | tail -1 | awk '{print $3}'; }
now_ms() { date +%s%3N; }

# Plays for SECONDS and prints how many ms of song passed per second of wall clock, times 1000.
position_rate() {  # position_rate SECONDS
    local p1 t1 p2 t2
    p1=$(last_position); t1=$(now_ms)
    sleep "$1"
    p2=$(last_position); t2=$(now_ms)
    [ -n "$p1" ] && [ -n "$p2" ] || return 1
    echo $(( (p2 - p1) * 1000 / (t2 - t1) ))
}

# Click on the middle of a control given by its client rectangle.
click_control() {  # click_control X Y W H
    click $(($1 + $3 / 2)) $(($2 + $4 / 2))
}

# Drags the mouse within the main window from one client point to another.
drag() {  # drag X1 Y1 X2 Y2
    xdotool mousemove --window "$WID" "$1" "$2" mousedown 1
    sleep 0.1
    xdotool mousemove --window "$WID" "$3" "$4"
    sleep 0.1
    xdotool mouseup 1
    sleep 0.3
}
