# Helpers of the FLAC and movie tests of the real binary, beyond lib.sh and binplayback_lib.sh.
# Sourced after both and after setup_test.

# Prints the id of the first visible window whose name matches PATTERN (a regular expression),
# waiting up to SECONDS for it; fails when none shows.
wait_window() {  # wait_window PATTERN [SECONDS]
    local end=$((SECONDS + ${2:-5})) w
    while [ $SECONDS -le $end ]; do
        w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.2
    done
    return 1
}

# Succeeds once no visible window matches PATTERN, waiting up to SECONDS.
window_gone() {  # window_gone PATTERN [SECONDS]
    local end=$((SECONDS + ${2:-3}))
    while [ $SECONDS -le $end ]; do
        xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
        sleep 0.2
    done
    return 1
}

# Answers the open-file dialog titled TITLE with the absolute PATH, as a user would type it.
# The GTK chooser opens on its recently used files and, without a window manager, takes no keys
# until one of its views was clicked; "/" then opens its location field, which the path fills.
choose_file() {  # choose_file TITLE PATH
    local dialog
    dialog=$(wait_window "^$1\$" 10) || return 1
    sleep 0.5
    xdotool mousemove --window "$dialog" 400 300 click 1
    sleep 0.3
    xdotool type "/"
    sleep 0.5
    xdotool key ctrl+a
    xdotool type --delay 30 "$2"
    sleep 0.5
    xdotool key Return
}

# A FLAC file with a tone of FREQ Hz, SECONDS long, at RATE samples per second.
make_flac() {  # make_flac FILE FREQ SECONDS [RATE]
    sox -n -r "${4:-44100}" -c 2 "$WORK/flac-tone.wav" synth "$3" sine "$2" vol 0.5 2>/dev/null
    flac -s -f -o "$1" "$WORK/flac-tone.wav" 2>/dev/null
}

# A movie of the test picture with a tone: AVI with MPEG-4 video and uncompressed sound.
make_movie() {  # make_movie FILE WIDTHxHEIGHT SECONDS FREQ
    ffmpeg -nostdin -v error -y -f lavfi -i "testsrc=size=$2:rate=25:duration=$3" \
        -f lavfi -i "sine=frequency=$4:sample_rate=44100:duration=$3" \
        -c:v mpeg4 -q:v 3 -c:a pcm_s16le "$1"
}

# How many different colours a grid of 5 x 5 points inside the window shows.
picture_colours() {  # picture_colours WINDOW WIDTH HEIGHT
    local x y
    for x in 1 2 3 4 5; do
        for y in 1 2 3 4 5; do
            "$XTOOL" pixel "$1" $(($2 * x / 6)) $(($3 * y / 6))
        done
    done | sort -u | wc -l
}

# The positions (PositionSlider's states) written since the mark, one a line.
positions_since_mark() { since_mark | awk '$1 == "state" && $2 == 3 {print $3}'; }

# The frames above 0 read after the mark's first event of CONTROL, one a line: positions read
# before the handler ran are not its doing.
frames_after_event() {  # frames_after_event CONTROL
    since_mark | awk -v c="$1" '$1 == "event" && $2 == 13100 && $3 == c {seen = 1}
        seen && $1 == "state" && $2 == 3 && $3 > 0 {print $3}'
}

first_frame_after_event() { frames_after_event "$1" | head -1; }

at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a != "" && a + 0 >= b + 0) }'; }
