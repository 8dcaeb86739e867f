# Helpers of the playback, volume and feature tests of the real binary, beyond lib.sh.
# Sourced after lib.sh and setup_test.

# The sink is shared by every test of a harness run: whatever a test does to its volume is
# undone when it ends, pass or fail.
keep_sink_volume() {
    # teardown_test reads the script's exit status, which is handed on past pactl.
    trap 'status=$?; pactl set-sink-volume @DEFAULT_SINK@ 100% 2>/dev/null; (exit $status); teardown_test' EXIT
}

# A settings file as an earlier run would have left it: song volume, auto-next, the default
# window position and the folder.
write_settings() {  # write_settings VOLUME AUTONEXT FOLDER
    mkdir -p "$XDG_CONFIG_HOME/DI3Vavadi"
    printf "\\x$(printf %02x "$1")\\x$(printf %02x "$2")\\x90\\x01\\xb8\\x01%s" "$3" \
        >"$XDG_CONFIG_HOME/DI3Vavadi/DI3Vavadi.ini"
}

# A WAVE song of two tones one after the other, exactly as long as the two (an MP3 would get the
# encoder's padding, and its length would not be whole seconds).
make_two_tone_song() {  # make_two_tone_song FILE.wav FREQ1 SECONDS1 FREQ2 SECONDS2
    sox -n -r 44100 -c 2 "$WORK/part1.wav" synth "$3" sine "$2" vol 0.5 2>/dev/null
    sox -n -r 44100 -c 2 "$WORK/part2.wav" synth "$5" sine "$4" vol 0.5 2>/dev/null
    sox "$WORK/part1.wav" "$WORK/part2.wav" "$1"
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

# Drags the mouse within the main window from one client point to another.
drag() {  # drag X1 Y1 X2 Y2
    xdotool mousemove --window "$WID" "$1" "$2" mousedown 1
    sleep 0.1
    xdotool mousemove --window "$WID" "$3" "$4"
    sleep 0.1
    xdotool mouseup 1
    sleep 0.3
}

# The song volume and the system volume the window showed last since the mark.
song_volume_since_mark() { since_mark | grep '^text 13 Volume:' | tail -1 | sed 's/^text 13 Volume://'; }
system_volume_since_mark() { since_mark | grep '^text 14 ' | tail -1 | awk '{print $3}'; }
in_middle() { awk -v v="$1" 'BEGIN { exit !(v != "" && v >= 20 && v <= 80) }'; }
# A drag's last move may still be on its way when the button comes up on a busy machine: wait up
# to SECONDS for the value that READER prints to reach the middle, then let it settle.
wait_middle_value() {  # wait_middle_value READER SECONDS
    local deadline=$((SECONDS + $2))
    until in_middle "$("$1")" || ((SECONDS >= deadline)); do sleep 0.1; done
    sleep 0.3
}

# A song whose tone changes every SEGMENT seconds between two pitches: how fast it plays can be
# read from a recording, by the sink's own clock, whatever the load on the machine.
make_clock_song() {  # make_clock_song FILE SECONDS SEGMENT LOWFREQ HIGHFREQ
    local parts=() i n
    n=$(awk -v s="$2" -v g="$3" 'BEGIN { print int(s / g) }')
    for ((i = 0; i < n; i++)); do
        sox -n -r 44100 -c 2 "$WORK/seg$i.wav" synth "$3" sine "$([ $((i % 2)) -eq 0 ] && echo "$4" || echo "$5")" vol 0.5
        parts+=("$WORK/seg$i.wav")
    done
    sox "${parts[@]}" "$1"
    rm -f "${parts[@]}"
}

# Reads a recording of a clock song: the mean time between pitch changes in seconds of recording,
# and the two pitches heard, in Hz (from the zero crossings of 20 ms windows; silence and windows
# between the pitches are left out).
clock_reading() {  # clock_reading FILE LOWFREQ HIGHFREQ -> "SEGMENT LOW HIGH"
    python3 - "$@" <<'PY'
import array, sys
path, low, high = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
samples = array.array('h', open(path, 'rb').read())
mono = samples[0::2]
rate, width = 44100, 882
border = (low + high) / 2
classes, stats = [], {0: [0, 0], 1: [0, 0]}
for start in range(0, len(mono) - width, width):
    w = mono[start:start + width]
    if max(abs(v) for v in w) < 2000:
        classes.append(None)
        continue
    crossings = sum(1 for a, b in zip(w, w[1:]) if (a < 0) != (b < 0))
    freq = crossings * rate / (2 * width)
    c = 0 if freq < border else 1
    if abs(freq - (low, high)[c]) > (high - low) / 4:
        classes.append(None)  # a window across a change, or another sound
        continue
    classes.append(c)
    stats[c][0] += crossings
    stats[c][1] += width
# A change counts when three windows in a row show the other pitch.
changes, current, run, candidate = [], None, 0, None
for i, c in enumerate(classes):
    if c is None or c == current:
        run, candidate = 0, None
        continue
    if c != candidate:
        candidate, run = c, 0
    run += 1
    if run == 3:
        if current is not None:
            changes.append(i - 2)
        current, run, candidate = c, 0, None
segment = (changes[-1] - changes[0]) * width / rate / (len(changes) - 1) if len(changes) > 1 else 0
pitch = [s[0] * rate / (2 * s[1]) if s[1] else 0 for s in (stats[0], stats[1])]
print("%.3f %d %d" % (segment, pitch[0], pitch[1]))
PY
}
