#!/usr/bin/env bash
# The real player under random actions for a bounded time: clicks with both buttons anywhere in
# the compact and the advanced view (and on the controls more often than their share of the
# window), media keys and other keys, the desktop media controls (open, next, previous,
# play-pause, volume, position, seek), song files appearing in and vanishing from the folder
# under odd names, and the speakers' volume changed from outside. A dialog or the About box that
# opens stays open for a few actions (which then meet it) and is closed; so does the options menu
# that a right click where no control takes it opens, until a click chooses or dismisses it.
# Throughout and at the end: the player runs, it answers a read of its media controls, its
# settings file is a whole record at every reading (a watcher reads it a few hundred times a
# second), and at the end no temporary file is left beside the settings or in the song folders.
# The actions come from a seed, printed at the start; the same seed gives the same actions
# (their timing against the player's own may differ).
# Usage (inside tests/harness.sh): random_actions_test.sh PLAYER XTOOL [SECONDS]
#   ORLINA_RANDOM_SEED=N      replays a run (else a seed is chosen and printed)
#   ORLINA_RANDOM_SECONDS=S   runs for S seconds instead of SECONDS (default 30)
#   ORLINA_RANDOM_KEEP=DIR    on a failure, keeps every action, the trace and the output there
source "$(dirname "$0")/lib.sh"
setup_test "$1" "$2"
here=$(cd "$(dirname "$0")" && pwd)

seed=${ORLINA_RANDOM_SEED:-$(od -An -N2 -tu2 /dev/urandom | tr -d ' ')}
duration=${ORLINA_RANDOM_SECONDS:-${3:-30}}
[[ "$seed" =~ ^[0-9]+$ ]] || die "ORLINA_RANDOM_SEED must be a number, got '$seed'"
[[ "$duration" =~ ^[0-9]+$ ]] || die "ORLINA_RANDOM_SECONDS must be a number, got '$duration'"
echo "seed $seed, $duration s (replay with ORLINA_RANDOM_SEED=$seed ORLINA_RANDOM_SECONDS=$duration)"
RANDOM=$seed

# ---- What was done last, shown with the seed when the run fails. ----
recent=()
actions=0
note() {
    actions=$((actions + 1))
    recent+=("$(printf '%5d %4ds  %s' "$actions" $((SECONDS - run_start)) "$*")")
    printf '%s\n' "${recent[-1]}" >>"$WORK/actions.log"
    [ ${#recent[@]} -gt 30 ] && recent=("${recent[@]:1}")
}
run_start=$SECONDS
report_failure() {
    echo "---- seed $seed: replay with ORLINA_RANDOM_SEED=$seed ORLINA_RANDOM_SECONDS=$duration"
    echo "---- the last ${#recent[@]} of $actions actions:"
    printf '%s\n' "${recent[@]}" | cat -v
    echo "---- the end of the player's output:"
    tail -n 40 "$WORK/player-0.out" 2>/dev/null | cat -v
    echo "---- the end of its trace:"
    tail -n 15 "$WORK/trace-0.log" 2>/dev/null | cat -v
    if [ -n "${ORLINA_RANDOM_KEEP:-}" ]; then
        mkdir -p "$ORLINA_RANDOM_KEEP"
        cp "$WORK/actions.log" "$WORK/trace-0.log" "$WORK/player-0.out" "$ORLINA_RANDOM_KEEP/" 2>/dev/null
        echo "---- kept in $ORLINA_RANDOM_KEEP"
    fi
}

# ---- A session bus of the test's own, for the media controls. ----
WATCH_PID=
cleanup_random() {
    [ -n "$WATCH_PID" ] && kill "$WATCH_PID" 2>/dev/null
}
trap 'rc=$?; [ "$rc" -ne 0 ] || [ "$failures" -ne 0 ] && report_failure; cleanup_random; (exit $rc); teardown_test' EXIT

start_session_bus

MPRIS=(dbus-send --session --dest=org.mpris.MediaPlayer2.orlina /org/mpris/MediaPlayer2)
PLAYER_IFACE=org.mpris.MediaPlayer2.Player
# An action waits at most this long for its answer. The media controls answer at every moment:
# while a dialog or the About box holds the player, actions are refused with an error.
CALL_TIMEOUT_MS=2000
answered=0 refused=0
answer_check() {  # answer_check WHAT COMMAND...
    local what=$1 reply
    shift
    if reply=$("$@" 2>&1 >/dev/null); then
        answered=$((answered + 1))
    elif grep -q 'NoReply\|Did not receive a reply' <<<"$reply"; then
        local open
        open=$(other_windows)
        fail_run "no answer to $what${open:+ while another window was open}: $reply"
    else
        refused=$((refused + 1))
    fi
}
call() {  # call METHOD [ARGS...]: a media-control action; a refusal is a fair answer
    answer_check "$1" "${MPRIS[@]}" --print-reply --reply-timeout=$CALL_TIMEOUT_MS "$PLAYER_IFACE.$1" "${@:2}"
}
read_property() {  # read_property NAME: prints the reply
    "${MPRIS[@]}" --print-reply --reply-timeout=3000 org.freedesktop.DBus.Properties.Get \
        string:$PLAYER_IFACE "string:$1" 2>&1
}
set_property() {  # set_property NAME TYPE:VALUE
    answer_check "setting $1" "${MPRIS[@]}" --print-reply --reply-timeout=$CALL_TIMEOUT_MS \
        org.freedesktop.DBus.Properties.Set string:$PLAYER_IFACE "string:$1" "variant:$2"
}
current_track_id() {
    read_property Metadata | awk '/mpris:trackid/ {getline; if ($2 == "path") print $3}' | tr -d '"'
}

# A file:// URI of a path, every byte outside the unreserved set escaped.
file_uri() {
    local LC_ALL=C
    local path=$1 out= c hex i
    for ((i = 0; i < ${#path}; i++)); do
        c=${path:i:1}
        case $c in
            [A-Za-z0-9/._~-]) out+=$c ;;
            *) printf -v hex '%%%02X' "'$c"; out+=$hex ;;
        esac
    done
    echo "file://$out"
}

# ---- Songs: a pool made once, copied into the folders under many names. ----
songs="$WORK/songs"
other="$WORK/other songs"
pool="$WORK/pool"
mkdir -p "$songs" "$other" "$pool"
make_song "$pool/a.mp3" 440 2 "Random A"
make_song "$pool/b.mp3" 660 1
make_song "$pool/c.wav" 550 1
make_song "$pool/d.ogg" 330 2
make_song "$pool/e.flac" 880 1
for f in a.mp3 b.mp3 c.wav d.ogg e.flac; do [ -s "$pool/$f" ] || die "the song $f could not be made"; done
head -c 3000 /dev/urandom >"$pool/broken.mp3"
: >"$pool/empty.mp3"
pool_files=(a.mp3 a.mp3 b.mp3 b.mp3 c.wav d.ogg e.flac broken.mp3 empty.mp3)

# Names a folder may hold; the extension comes from the pool file.
long_name=$(printf 'long%.0s' $(seq 60))
odd_names=("Track 2" "Track 10" "track 1" "UPPER" "ünïcödé ♫ song" $'bytes \xff\xfe not utf8' $'new\nline'
    "-starts with a dash" ".hidden" "quote\"and'apostrophe" 'back\slash' "percent%20 #hash ?query"
    "semi;colon & amp" "$long_name" "spaces   inside " "*star*" "song.mp3.old" "x")

# Everything the test itself put into the song folders, by full path: anything else found
# there at the end was left by the player.
declare -A placed
place() {  # place FOLDER NAME POOLFILE
    local target="$1/$2.${3##*.}"
    # Now and then the folder sees a file while it is still being written.
    if ((RANDOM % 4 == 0)); then
        cp "$pool/$3" "$target"
    else
        cp "$pool/$3" "$WORK/staging" && mv "$WORK/staging" "$target"
    fi
    placed[$target]=1
    PLACED=$target
}
for i in 1 2 3 4 5 6; do place "$songs" "Song $i" "${pool_files[$((i % 5))]}"; done
for i in 1 2 3; do place "$other" "Other $i" a.mp3; done
# A folder and a dangling link under song names: neither is a song.
mkdir "$songs/folder.mp3"
placed[$songs/folder.mp3]=1
ln -s "$WORK/nowhere.mp3" "$songs/dangling.mp3"
placed[$songs/dangling.mp3]=1

songs_now() {  # sets PRESENT to the files of both folders now
    mapfile -d "" -t PRESENT < <(find "$songs" "$other" -mindepth 1 -maxdepth 1 -type f -print0 2>/dev/null | sort -z)
}

# ---- The settings: auto-next on, so songs follow each other without actions. ----
settings_dir="$XDG_CONFIG_HOME/DI3Vavadi"
settings="$settings_dir/DI3Vavadi.ini"
mkdir -p "$settings_dir"
printf '\x50\x01\x90\x01\xb8\x01%s' "$songs/" >"$settings"
# The folders the record may name: the song folders, the working folder of the test, and the
# folder of a missing file that the media controls are asked to open (the player goes there).
python3 "$here/settings_watch.py" "$settings" "$WORK/watch.stop" "$WORK/watch.report" \
    "$songs/" "$other/" "$WORK/" /nonexistent/ &
WATCH_PID=$!

cd "$WORK" || die "no work folder"
start_player "$songs/Song 1.mp3"
MAIN_WID=$WID

# ---- Windows other than the main window: a dialog, a message or the About box. ----
other_windows() {
    xdotool search --onlyvisible --name '.' 2>/dev/null | while read -r w; do
        [ "$((w))" -ne "$((MAIN_WID))" ] && echo "$w"
    done
}
modal_since=
windows_closed=0
# Closes every other window, as its close box would, then with Escape; fails when one stays
# open for longer than the bound.
DISMISS_SECONDS=10
dismiss_windows() {
    local end=$((SECONDS + DISMISS_SECONDS)) w names
    while :; do
        mapfile -t open_windows < <(other_windows)
        [ ${#open_windows[@]} -eq 0 ] && { modal_since=; return 0; }
        if [ $SECONDS -gt $end ]; then
            names=$(for w in "${open_windows[@]}"; do printf '"%s" ' "$(xdotool getwindowname "$w" 2>/dev/null)"; done)
            fail_run "a window stays open for ${DISMISS_SECONDS} s after being closed: $names"
        fi
        for w in "${open_windows[@]}"; do
            note "close window \"$(xdotool getwindowname "$w" 2>/dev/null)\""
            windows_closed=$((windows_closed + 1))
            "$XTOOL" close "$w" 2>/dev/null
        done
        sleep 0.5
        mapfile -t open_windows < <(other_windows)
        for w in "${open_windows[@]}"; do
            xdotool mousemove --window "$w" 20 20 click 1 key Escape 2>/dev/null
        done
        sleep 0.5
    done
}

fail_run() {
    checks=$((checks + 1))
    failures=$((failures + 1))
    echo "FAIL: $*"
    exit 1
}

# ---- The invariants. ----
player_alive() {
    kill -0 "$PLAYER_PID" 2>/dev/null || fail_run "the player ended ($(wait_exit "$PLAYER_PID" 1))"
}
# A property read is answered at every moment, also while a dialog or the About box is open.
probe_mpris() {  # sets PROBE_ERROR when it fails
    local reply
    reply=$(read_property PlaybackStatus)
    grep -qE '"(Playing|Paused|Stopped)"' <<<"$reply" && return 0
    player_alive
    PROBE_ERROR="the media controls did not answer a read of PlaybackStatus: $reply"
    return 1
}
watch_clean() {  # the watcher has seen no partial record so far (it reports only then, or at its stop)
    [ ! -s "$WORK/watch.report" ] && kill -0 "$WATCH_PID" 2>/dev/null && return 0
    sleep 0.2
    fail_run "the settings file was not a whole record: $(cat -v "$WORK/watch.report" 2>/dev/null || echo "the watcher ended")"
}

# The bus name is taken after the window opens.
end=$((SECONDS + 15))
until grep -q '"Playing"\|"Paused"\|"Stopped"' <<<"$(read_property PlaybackStatus)"; do
    [ $SECONDS -le $end ] || fail_run "the media controls never answered: $(read_property PlaybackStatus)"
    sleep 0.2
done
echo "the player is up and answers its media controls"

# ---- The actions. ----
# Controls as X Y W H in the window; rows from y 150 down are seen in the advanced view only.
controls=("20 80 360 20" "400 40 20 75" "450 40 20 100" "26 119 24 24" "53 119 24 24" "80 119 24 24"
    "150 119 24 24" "180 119 24 24" "320 119 24 24" "395 120 24 24" "240 119 24 24" "290 119 24 24"
    "5 96 16 16" "210 119 24 24" "1 122 16 16" "124 119 24 24" "1 68 16 16" "350 119 24 24"
    "1 30 16 16" "1 46 16 16" "106 118 16 24" "272 118 16 24" "490 10 185 135"
    "150 180 35 20" "10 230 45 20" "6 180 68 20" "76 180 68 20" "188 180 50 25" "250 170 50 25"
    "250 190 50 25" "250 210 50 25" "250 230 60 25" "320 170 50 25" "60 230 100 20")
media_keys=(XF86AudioNext XF86AudioPrev XF86AudioPlay XF86AudioMute XF86AudioRaiseVolume XF86AudioLowerVolume)
other_keys=(space Return Tab Up Down Left Right Escape a z 1 9 Home End Page_Up F1 ctrl+o alt+F4 BackSpace
    Delete plus minus shift+Tab ctrl+q)

# Sets PICKED to one item of the array named LIST. Never inside $(...): a subshell draws from a
# generator of its own, and the run would no longer follow its seed.
pick() { local -n list=$1; PICKED=${list[$((RANDOM % ${#list[@]}))]}; }
client_size() { geometry "$MAIN_WID" | awk '{print $3, $4}'; }

random_point() {  # sets PX PY: anywhere in the window, or inside a control
    local w h
    read -r w h <<<"$(client_size)"
    w=${w:-688} h=${h:-149}
    if ((RANDOM % 2)); then
        PX=$((RANDOM % w)) PY=$((RANDOM % h))
    else
        local cx cy cw ch
        pick controls
        read -r cx cy cw ch <<<"$PICKED"
        PX=$((cx + RANDOM % cw)) PY=$((cy + RANDOM % ch))
    fi
}

act_click() {
    local button=$((RANDOM % 2 ? 1 : 3)) repeat=$((RANDOM % 8 ? 1 : 2))
    random_point
    note "click button $button x$repeat at $PX,$PY"
    xdotool mousemove --window "$MAIN_WID" "$PX" "$PY" click --repeat "$repeat" --delay 80 "$button" 2>/dev/null
}
act_drag() {
    random_point
    # xdotool would take a negative coordinate for an option: the drag stops at the window's edge.
    local x2=$((PX + RANDOM % 201 - 100)) y2=$((PY + RANDOM % 101 - 50))
    ((x2 < 0)) && x2=0
    ((y2 < 0)) && y2=0
    note "drag from $PX,$PY to $x2,$y2"
    xdotool mousemove --window "$MAIN_WID" "$PX" "$PY" mousedown 1 sleep 0.05 \
        mousemove --window "$MAIN_WID" "$(((PX + x2) / 2))" "$(((PY + y2) / 2))" sleep 0.05 \
        mousemove --window "$MAIN_WID" "$x2" "$y2" sleep 0.05 mouseup 1 2>/dev/null
}
act_view() {
    local button=$((RANDOM % 2 ? 1 : 3))
    note "view switch, button $button"
    xdotool mousemove --window "$MAIN_WID" 9 130 click "$button" 2>/dev/null
}
act_media_key() {
    pick media_keys
    note "key $PICKED"
    xdotool key "$PICKED"
}
act_other_key() {
    pick other_keys
    note "key $PICKED"
    xdotool key "$PICKED"
}
act_mpris() {
    local path uri id
    case $((RANDOM % 12)) in
        0 | 1)
            songs_now
            if [ ${#PRESENT[@]} -gt 0 ]; then path=${PRESENT[$((RANDOM % ${#PRESENT[@]}))]}; else path="$songs/none.mp3"; fi
            uri=$(file_uri "$path")
            note "media OpenUri $uri"
            call OpenUri "string:$uri" ;;
        2)
            pick bad_uris
            uri=$PICKED
            note "media OpenUri $uri"
            call OpenUri "string:$uri" ;;
        3) note "media Next"; call Next ;;
        4) note "media Previous"; call Previous ;;
        5 | 6) note "media PlayPause"; call PlayPause ;;
        7) note "media Stop"; call Stop ;;
        8)
            pick volumes
            note "media Volume = $PICKED"
            set_property Volume "double:$PICKED" ;;
        9 | 10)
            id=$(current_track_id)
            ((RANDOM % 4 == 0)) && id=/org/orlina/track/other
            local at=$(((RANDOM % 40 - 5) * 100000))
            note "media SetPosition ${id:-/none} $at"
            call SetPosition "objpath:${id:-/none}" "int64:$at" ;;
        11)
            local by=$(((RANDOM % 60 - 30) * 100000))
            note "media Seek $by"
            call Seek "int64:$by" ;;
    esac
}
bad_uris=("http://example.invalid/a.mp3" "file:///nonexistent/x.mp3" "file://$songs/%zz.mp3" "file://" ""
    "file://$songs/" "file://$songs/folder.mp3" "file://$songs/dangling.mp3" "not a uri"
    "file://$songs/Song%201.mp3%00tail")
volumes=(0 0.1 0.5 0.77 1 1.0 1.5 -0.2 100 nan inf 1e-9)

act_files() {
    local folder=$songs name file
    ((RANDOM % 5 == 0)) && folder=$other
    songs_now
    if ((RANDOM % 2)) && [ ${#PRESENT[@]} -gt 0 ]; then
        file=${PRESENT[$((RANDOM % ${#PRESENT[@]}))]}
        note "remove $file"
        rm -f "$file"
    else
        pick odd_names
        name=$PICKED
        pick pool_files
        place "$folder" "$name" "$PICKED"
        note "add $PLACED"
    fi
}
act_sink_volume() {
    local v=$((RANDOM % 160))
    note "sink volume $v%"
    pactl set-sink-volume nullsink "$v%"
}
act_move_window() {
    local x=$((RANDOM % 1100)) y=$((RANDOM % 900))
    note "move window to $x,$y"
    xdotool windowmove "$MAIN_WID" "$x" "$y" 2>/dev/null
}
act_wait() {
    local ms=$((100 + RANDOM % 900))
    note "wait ${ms} ms"
    sleep "$(awk -v m=$ms 'BEGIN {print m / 1000}')"
}

# Weights out of 100.
act_once() {
    local r=$((RANDOM % 100))
    if ((r < 30)); then act_click
    elif ((r < 35)); then act_drag
    elif ((r < 39)); then act_view
    elif ((r < 49)); then act_media_key
    elif ((r < 55)); then act_other_key
    elif ((r < 73)); then act_mpris
    elif ((r < 85)); then act_files
    elif ((r < 89)); then act_sink_volume
    elif ((r < 92)); then act_move_window
    else act_wait
    fi
}

# A window that opened meets the next actions for a while, then it is closed.
MODAL_SECONDS=2
deadline=$((SECONDS + duration))
run_start=$SECONDS
probes=0
while [ $SECONDS -lt $deadline ]; do
    act_once
    sleep 0.05
    player_alive
    if [ -n "$(other_windows)" ]; then
        [ -z "$modal_since" ] && modal_since=$SECONDS
        [ $((SECONDS - modal_since)) -ge $MODAL_SECONDS ] && dismiss_windows
    else
        modal_since=
    fi
    if ((actions % 8 == 0)); then
        probe_mpris || fail_run "$PROBE_ERROR"
        watch_clean
        probes=$((probes + 1))
    fi
done
echo "$actions actions in $((SECONDS - run_start)) s, $probes probes on the way;" \
    "$(grep -c '^device OPEN ' "$TRACE") opens on the song device," \
    "$windows_closed dialogs or About boxes closed;" \
    "media control actions: $answered done, $refused refused"

# ---- At the end. ----
check "the player still runs after $actions actions" kill -0 "$PLAYER_PID"
check "it answers a read of its media controls" probe_mpris
[ -n "${PROBE_ERROR:-}" ] && echo "  $PROBE_ERROR"
: >"$WORK/watch.stop"
for _ in $(seq 50); do kill -0 "$WATCH_PID" 2>/dev/null || break; sleep 0.1; done
WATCH_PID=
read -r _ reads _ bad <"$WORK/watch.report"
check "the settings file was a whole record at each of $reads readings" test "${bad:-1}" -eq 0 -a "${reads:-0}" -gt 100
[ "${bad:-1}" -eq 0 ] || tail -n +2 "$WORK/watch.report" | cat -v

# The close box of the main window while the About box is open closes only the About box, and
# the player keeps running: that is how the player is made. So every other window is closed
# first (a click of the last actions may still be opening one), then the main window. A close
# request that the trace shows closing an About box that came up meanwhile is asked again; a
# player that runs on after a close request that closed nothing ignores its close box.
close_attempts=0
EXIT_CODE=running
while [ "$EXIT_CODE" = running ] && [ $close_attempts -lt 3 ]; do
    close_attempts=$((close_attempts + 1))
    dismiss_windows
    sleep 0.5
    dismiss_windows
    mark_trace
    note "close the main window"
    "$XTOOL" close "$MAIN_WID"
    wait_exit "$PLAYER_PID" 15 >/dev/null
    [ "$EXIT_CODE" = running ] || break
    if since_mark | grep -qx 'window 1 close'; then
        echo "the close request met an About box that opened meanwhile; closing again"
    else
        echo "the close request closed no other window, and the player runs on"
        break
    fi
done
check "it ends with 0 on its close box (got $EXIT_CODE after $close_attempts close requests)" test "$EXIT_CODE" = 0

# The options file is there once a right click where no control takes it opened the options
# menu and a later click chose in it.
leftover_settings=$(find "$settings_dir" -mindepth 1 ! -name DI3Vavadi.ini ! -name options -printf '%f\n')
check "nothing beside the settings and options files (found: ${leftover_settings:-nothing})" test -z "$leftover_settings"
leftover_songs=$(find "$songs" "$other" -mindepth 1 -maxdepth 1 -print0 | while IFS= read -r -d '' f; do
    [ -n "${placed[$f]:-}" ] || printf '%s\n' "$f"
done)
check "nothing in the song folders but what the test put there (found: ${leftover_songs:-nothing})" \
    test -z "$leftover_songs"
