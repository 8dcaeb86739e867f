# Helpers for the settings, placement, view-mode and About tests of the real binary; sourced
# after lib.sh and setup_test.

settings_dir() { echo "$XDG_CONFIG_HOME/DI3Vavadi"; }
settings_file() { echo "$XDG_CONFIG_HOME/DI3Vavadi/DI3Vavadi.ini"; }

# The bytes of a file, or of a text, as one run of lower-case hex digits.
file_hex() { od -An -tx1 -v "$1" 2>/dev/null | tr -d ' \n'; }
text_hex() { printf '%s' "$1" | od -An -tx1 -v | tr -d ' \n'; }
byte_hex() { printf '%02x' $(($1 & 255)); }
le16_hex() { printf '%02x%02x' $(($1 & 255)) $((($1 >> 8) & 255)); }

# The record the player should write: volume, auto-next, x, y and the folder text.
record_hex() {  # record_hex VOLUME AUTONEXT X Y FOLDER
    echo "$(byte_hex "$1")$(byte_hex "$2")$(le16_hex "$3")$(le16_hex "$4")$(text_hex "$5")"
}

# Waits until the settings file holds exactly HEX; prints what it holds when it never does.
wait_settings() {  # wait_settings HEX [SECONDS]
    local want=$1 secs=${2:-2} got=
    local end=$((SECONDS + secs))
    while [ $SECONDS -le $end ]; do
        got=$(file_hex "$(settings_file)")
        [ "$got" = "$want" ] && return 0
        sleep 0.1
    done
    echo "  settings file holds: ${got:-nothing}"
    echo "  expected:            $want"
    return 1
}

# Waits until the client area of a window (xwininfo) is "X Y W H".
wait_geometry() {  # wait_geometry "X Y W H" [SECONDS] [WINDOW]
    local want=$1 secs=${2:-2} win=${3:-$WID} got=
    local end=$((SECONDS + secs))
    while [ $SECONDS -le $end ]; do
        got=$(geometry "$win")
        [ "$got" = "$want" ] && return 0
        sleep 0.1
    done
    echo "  window $win is at: $got (expected $want)"
    return 1
}

# Sets PLAYER_END to the exit code of process PID, or to "running" when it still runs after
# SECONDS. Call it directly: inside $(...) a subshell cannot collect the test's own child.
await_end() {  # await_end PID [SECONDS]
    local pid=$1 end=$((SECONDS + ${2:-5}))
    PLAYER_END=running
    while [ $SECONDS -le $end ]; do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid" 2>/dev/null
            PLAYER_END=$?
            return 0
        fi
        sleep 0.1
    done
}

# Asks the player to close as its close box would and waits for its end.
close_player() {
    "$XTOOL" close "$WID"
    await_end "$PLAYER_PID" 5
    [ "$PLAYER_END" = 0 ] || die "the player did not end with 0 after a close request ($PLAYER_END)"
}

# The outermost ancestor of a window below the root: the frame when a window manager
# decorates it, the window itself when none does.
top_frame() {  # top_frame WINDOW
    local win=$1 parent root
    root=$(xwininfo -root | awk '/Window id:/ {print $4}')
    while :; do
        parent=$(xwininfo -tree -id "$win" | awk '/Parent window id:/ {print $4}')
        [ -z "$parent" ] || [ $((parent)) -eq $((root)) ] && break
        win=$parent
    done
    echo "$win"
}

# _NET_FRAME_EXTENTS of a window as "LEFT RIGHT TOP BOTTOM" (empty when it has none).
frame_extents() {
    xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ','
}

# The frame extents once the window manager has framed the window (it does so a moment after the
# window maps, later on a busy machine), or nothing after 5 s.
framed_extents() {
    local end=$((SECONDS + 5)) extents
    while [ $SECONDS -le $end ]; do
        extents=$(frame_extents "$1")
        [ -n "$extents" ] && [ "$(cut -d' ' -f3 <<<"$extents")" -gt 0 ] && break
        sleep 0.1
    done
    echo "$extents"
}

# The number of colours in a rectangle of a window: 1 means nothing was drawn there.
colour_count() {  # colour_count WINDOW X Y W H
    import -window "$1" -crop "$4x$5+$2+$3" +repage -format %k info: 2>/dev/null
}

# A checksum of what a rectangle of a window shows.
region_sum() {  # region_sum WINDOW X Y W H
    import -window "$1" -crop "$4x$5+$2+$3" +repage rgb:- 2>/dev/null | md5sum | cut -d' ' -f1
}

# Openbox on the test's display, stopped (by its pid) when the test ends.
start_openbox() {
    openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
    OPENBOX_PID=$!
    trap 'rc=$?; stop_openbox; (exit $rc); teardown_test' EXIT
    local end=$((SECONDS + 5))
    while [ $SECONDS -le $end ]; do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.1
    done
    cat "$WORK/openbox.log"
    die "openbox did not come up"
}

stop_openbox() {
    [ -n "${OPENBOX_PID:-}" ] || return 0
    kill "$OPENBOX_PID" 2>/dev/null
    wait "$OPENBOX_PID" 2>/dev/null
    OPENBOX_PID=
    # A window manager that is gone leaves its marks on the root window; later tests on this
    # display must not take them for a running window manager.
    for prop in _NET_SUPPORTING_WM_CHECK _NET_ACTIVE_WINDOW _NET_SUPPORTED _NET_CLIENT_LIST \
                _NET_CLIENT_LIST_STACKING _NET_WORKAREA _NET_DESKTOP_GEOMETRY _NET_NUMBER_OF_DESKTOPS; do
        xprop -root -remove "$prop" 2>/dev/null
    done
}

# The uid the player runs under when its settings must be out of its reach (tests run as root,
# for whom no mode bits are a barrier).
NOBODY=65534

as_nobody() { setpriv --reuid=$NOBODY --regid=$NOBODY --clear-groups "$@"; }

# Starts the player as user NOBODY with a runtime folder and home of its own; the trace file is
# made for it beforehand, since the work folder belongs to root. The player runs from a copy in
# the work folder: the build folder may lie where NOBODY cannot reach it (a checkout in a folder
# of mode 0700, or under /root).
start_player_as_nobody() {
    command -v setpriv >/dev/null || die "setpriv (util-linux) is needed to run the player as another user"
    local home="$WORK/nobody-home" runtime="$WORK/nobody-runtime" bin="$WORK/nobody-bin" real=$PLAYER
    mkdir -p "$home" "$runtime" "$bin"
    chown $NOBODY:$NOBODY "$home" "$runtime"
    chmod 700 "$runtime"
    chmod 755 "$WORK" "$bin"
    install -m 755 "$PLAYER" "$bin/orlina-player" || die "the player could not be copied for uid $NOBODY"
    as_nobody test -x "$bin/orlina-player" || die "uid $NOBODY cannot run the copy of the player in $bin"
    cat >"$WORK/as-nobody.sh" <<EOF
#!/usr/bin/env bash
touch "\$ORLINA_TRACE" && chown $NOBODY:$NOBODY "\$ORLINA_TRACE"
exec setpriv --reuid=$NOBODY --regid=$NOBODY --clear-groups \\
    env HOME="$home" XDG_RUNTIME_DIR="$runtime" "$bin/orlina-player" "\$@"
EOF
    chmod 755 "$WORK/as-nobody.sh"
    PLAYER="$WORK/as-nobody.sh"
    start_player "$@"
    PLAYER=$real
}

# Waits until TEXT appears at least N times in the trace.
wait_trace_count() {  # wait_trace_count TEXT N [SECONDS]
    local end=$((SECONDS + ${3:-2}))
    while [ $SECONDS -le $end ]; do
        [ "$(trace_count "$1")" -ge "$2" ] && return 0
        sleep 0.1
    done
    return 1
}

# Whether the player still runs after SECONDS.
player_runs() {  # player_runs [SECONDS]
    await_end "$PLAYER_PID" "${1:-0}"
    [ "$PLAYER_END" = running ]
}
