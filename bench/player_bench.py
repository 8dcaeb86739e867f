#!/usr/bin/env python3
"""The real player beside the other players, each started as a user starts it, one after the
other in the same run on the same files, the same X display and the same null sink:

- launch to the first sound at the sink (median of ONSET_ROUNDS alternating rounds), with the MP3
  and with the WAVE it was made from;
- while playing, after the start has settled: CPU (nanoseconds on a CPU from schedstat, all
  threads of the player and of any child process), wake-ups per second (voluntary and
  involuntary context switches of all those threads) and peak resident memory (VmHWM);
- whether libmpv is mapped in our player while the MP3 or the WAVE plays;
- with a window and no song, and paused: CPU, wake-ups per second and resident memory.

Every player runs warm: it has a private HOME and XDG folders of its own, one uncounted first
launch writes its configuration there, and every counted launch reads that configuration. Our
player's folder holds the settings bench/run would leave (song volume 100, auto-next off) before
its first launch. A private session bus serves all players, as a desktop would; the pause
commands go through it (ours and Audacious) or through the player's own remote (qmmp).

Runs inside tests/harness.sh (an X display and a PulseAudio server with the null sink
"nullsink"). Prints key=value lines for bench/run; NAME is ours, audacious, qmmp, mpv, mpg123
or paplay, FMT mp3 or wav:
    onset_ms_NAME_FMT= cpu_pct_NAME_FMT= wakeups_NAME_FMT= peak_mb_NAME_FMT= threads_NAME_FMT=
    libmpv_FMT= (yes or no: mapped in our player while that song plays)
    idle_cpu_pct_NAME= idle_wakeups_NAME= idle_mb_NAME=  (no song, players with a window)
    paused_cpu_pct_NAME= paused_wakeups_NAME=
A figure reads "missing" for a player that is not installed, "no_sound" when it gave no sound
at the sink, "ended" when it ended before its measure was over, "no_pause" when it went on
sounding after it was asked to pause, "sounded" when the sink turned loud while it was at rest. No player's failure ends the run.
Usage: player_bench.py PLAYER SONG.mp3 SONG.wav [PLAY_SECONDS] [IDLE_SECONDS] [ONSET_ROUNDS]
"""
import atexit
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

# Loud enough to be the song, far above the keep-alive stream's zeros.
THRESHOLD = 1000
# Between two readings of the threads' counters. A thread that ends between two readings loses
# what it did since the last one; one that starts and ends between them is not seen at all.
POLL_SECONDS = 0.1
# From the first sound to the start of a measure: the start-up's own work is not playing.
SETTLE_SECONDS = 2.0


class SinkListener:
    """Reads the null sink's monitor the whole time and notes when it first turns loud."""

    def __init__(self):
        self.proc = subprocess.Popen(
            ["parec", "-d", "nullsink.monitor", "--format=s16le", "--rate=44100", "--channels=2", "--raw",
             "--latency-msec=10"], stdout=subprocess.PIPE, bufsize=0)
        self.lock = threading.Lock()
        self.loud_at = None
        self.armed = False
        self.flowing = threading.Event()
        threading.Thread(target=self._read, daemon=True).start()
        if not self.flowing.wait(5):
            sys.exit("player_bench: parec gives no data from nullsink.monitor")

    def _read(self):
        while True:
            chunk = self.proc.stdout.read(1764)  # 10 ms
            if not chunk:
                return
            now = time.monotonic()
            self.flowing.set()
            if not self.armed:
                continue
            samples = memoryview(chunk[: len(chunk) // 2 * 2]).cast("h")
            if max(samples, default=0) > THRESHOLD or -min(samples, default=0) > THRESHOLD:
                with self.lock:
                    if self.loud_at is None:
                        self.loud_at = now

    def arm(self):
        with self.lock:
            self.loud_at = None
        self.armed = True

    def wait_loud(self, timeout):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            with self.lock:
                if self.loud_at is not None:
                    return self.loud_at
            time.sleep(0.005)
        return None

    def heard(self):
        """Whether the sink turned loud since it was armed."""
        with self.lock:
            return self.loud_at is not None

    def wait_quiet(self, seconds=0.5, timeout=10):
        """True once the sink has been silent for SECONDS, so that one run's tail is not the
        next one's onset (or a pause has been heard); False if it stays loud for TIMEOUT."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            self.arm()
            time.sleep(seconds)
            with self.lock:
                if self.loud_at is None:
                    self.armed = False
                    return True
        self.armed = False
        return False

    def close(self):
        self.proc.kill()
        self.proc.wait()


def status_kb(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def peak_kb(pid):
    return status_kb(pid, "VmHWM")


def process_tree(pid):
    """PID and every process descending from it, read from /proc."""
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                parents[int(entry)] = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
    tree, frontier = [pid], [pid]
    while frontier:
        children = [child for child, parent in parents.items() if parent in frontier]
        tree += children
        frontier = children
    return tree


def thread_counters(pids):
    """{(pid, tid): (nanoseconds on a CPU, context switches)} for every thread of PIDS now."""
    counters = {}
    for pid in pids:
        try:
            tids = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for tid in tids:
            try:
                with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                    ns = int(f.read().split()[0])
                switches = 0
                with open(f"/proc/{pid}/task/{tid}/status") as f:
                    for line in f:
                        if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")):
                            switches += int(line.split()[1])
            except (OSError, IndexError, ValueError):
                continue  # the thread ended while it was read
            counters[(int(pid), int(tid))] = (ns, switches)
    return counters


class Window:
    """CPU and wake-ups of a process and its children over a stretch of wall time. The threads
    are read every POLL_SECONDS: a thread that was there at the start counts from its value
    then, one that started later from zero (where its counters began), and one that ended
    counts up to its last reading."""

    def __init__(self, pid):
        self.pid = pid
        self.first = thread_counters(process_tree(pid))
        self.last = dict(self.first)
        self.present = self.first
        self.start = time.monotonic()

    def run(self, seconds, alive):
        """Reads until SECONDS have passed; False as soon as ALIVE() is not."""
        end = self.start + seconds
        while time.monotonic() < end:
            time.sleep(min(POLL_SECONDS, max(0.0, end - time.monotonic())))
            if not alive():
                return False
            now = thread_counters(process_tree(self.pid))
            self.last.update(now)
            self.present = now
        self.wall = time.monotonic() - self.start
        return True

    def figures(self):
        ns = sum(v[0] - self.first.get(k, (0, 0))[0] for k, v in self.last.items())
        switches = sum(v[1] - self.first.get(k, (0, 0))[1] for k, v in self.last.items())
        started = len(self.last.keys() - self.first.keys())
        ended = len(self.last.keys() - self.present.keys())
        return {"cpu_pct": 100 * ns / 1e9 / self.wall, "wakeups": switches / self.wall,
                "threads": f"{len(self.present)}(+{started},-{ended})"}


def tree_peak_mb(pid):
    total = 0
    for p in process_tree(pid):
        try:
            total += peak_kb(p)
        except OSError:
            pass
    return total / 1024


def maps_libmpv(pid):
    with open(f"/proc/{pid}/maps") as f:
        return "yes" if "libmpv" in f.read() else "no"


class Failed(Exception):
    """A player gave no sound, ended early or would not pause: the figure's word says which."""

    def __init__(self, word, message):
        super().__init__(message)
        self.word = word


class Player:
    """One player as a user starts it: ARGV[FMT] plays that song at once, IDLE starts the window
    without a song (None: it has no window), PAUSE pauses the one running (None: no pause row),
    QUIT ends it the way that lets it write its configuration (None: SIGTERM)."""

    def __init__(self, name, title, argv, idle=None, pause=None, quit=None, seed=None):
        self.name, self.title, self.argv, self.idle_argv = name, title, argv, idle
        self.pause_argv, self.quit_argv, self.seed = pause, quit, seed
        self.env = None

    def home(self, root):
        """A private HOME and XDG folders for all of this player's launches."""
        home = os.path.join(root, self.name)
        self.env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/.config",
                        XDG_DATA_HOME=f"{home}/.local/share", XDG_CACHE_HOME=f"{home}/.cache")
        os.makedirs(self.env["XDG_CONFIG_HOME"])
        if self.seed:
            self.seed(self.env)

    def launch(self, argv):
        return subprocess.Popen(argv, env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

    def helper(self, argv):
        """Runs a remote command of the player (pause, quit) to its end."""
        try:
            subprocess.run(argv, env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=10)
        except (OSError, subprocess.TimeoutExpired):
            pass

    def stop(self, proc):
        if proc.poll() is None:
            if self.quit_argv:
                self.helper(self.quit_argv)
            else:
                proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(8)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def stop(proc):
    """Ends a process started without a Player: SIGTERM, then SIGKILL after 5 s."""
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def play_once(listener, argv, play_seconds, env=None):
    """Launches ARGV and measures the launch to the first sound; with PLAY_SECONDS, also the CPU,
    wake-ups and peak memory while it plays. Kept for startup_bench.py."""
    player = Player("-", argv[0], {"any": argv})
    player.env = env
    return sound_and_play(listener, player, "any", play_seconds)


def sound_and_play(listener, player, fmt, play_seconds, inspect=None):
    """Launches PLAYER with its FMT song, waits for the first sound at the sink, and with
    PLAY_SECONDS measures a window of playing SETTLE_SECONDS later; INSPECT(pid) is called at the
    end of that window (before the player stops). Raises Failed."""
    if not listener.wait_quiet():
        raise Failed("no_sound", "player_bench: the sink does not fall silent")
    listener.arm()
    start = time.monotonic()
    proc = player.launch(player.argv[fmt])
    try:
        loud = listener.wait_loud(15)
        if loud is None:
            raise Failed("no_sound", f"player_bench: no sound at the sink from {player.title} ({fmt})")
        result = {"onset_ms": (loud - start) * 1000}
        if play_seconds:
            time.sleep(SETTLE_SECONDS)
            window = Window(proc.pid)
            if not window.run(play_seconds, lambda: proc.poll() is None):
                raise Failed("ended", f"player_bench: {player.title} ended before {play_seconds} s of playing")
            result.update(window.figures())
            result["peak_mb"] = tree_peak_mb(proc.pid)
            if inspect:
                result["inspected"] = inspect(proc.pid)
        return result
    finally:
        player.stop(proc)


def idle_window(listener, player, seconds, paused):
    """CPU, wake-ups and resident memory over SECONDS of the player's window without a song, or
    (PAUSED) with the MP3 paused after it sounded. Raises Failed."""
    if not listener.wait_quiet():
        raise Failed("no_sound", "player_bench: the sink does not fall silent")
    listener.arm()
    proc = player.launch(player.argv["mp3"] if paused else player.idle_argv)
    try:
        if paused:
            if listener.wait_loud(15) is None:
                raise Failed("no_sound", f"player_bench: no sound at the sink from {player.title}")
            time.sleep(1)
            player.helper(player.pause_argv)
            if not listener.wait_quiet(0.5, 5):
                raise Failed("no_pause", f"player_bench: {player.title} still sounds after it was paused")
            listener.arm()
        time.sleep(3)  # the window comes up, or the pause settles; starting is not idling
        window = Window(proc.pid)
        if not window.run(seconds, lambda: proc.poll() is None):
            raise Failed("ended", f"player_bench: {player.title} ended while idle")
        # Nothing may sound at rest: a player that went on with its last playlist, or whose pause
        # did not hold, is not idle.
        if listener.heard():
            raise Failed("sounded", f"player_bench: {player.title} sounded while at rest")
        result = window.figures()
        result["mb"] = sum(status_kb(p, "VmRSS") for p in process_tree(proc.pid)) / 1024
        return result
    finally:
        player.stop(proc)


def start_session_bus(root):
    """A session bus of the bench's own for every player; None without dbus-daemon."""
    if shutil.which("dbus-daemon") is None:
        return None
    path = os.path.join(root, "bus")
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--address=unix:path={path}"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        if os.path.exists(path):
            break
        time.sleep(0.05)
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = f"unix:path={path}"
    return bus


def players(ours, mp3, wav):
    def seed_ours(env):
        # Song volume 100, auto-next off, the song's folder as the last one.
        folder = os.path.dirname(os.path.abspath(mp3)) + "/"
        os.makedirs(f"{env['XDG_CONFIG_HOME']}/DI3Vavadi")
        with open(f"{env['XDG_CONFIG_HOME']}/DI3Vavadi/DI3Vavadi.ini", "wb") as f:
            f.write(b"\x64\x00\x90\x01\xb8\x01" + folder.encode())

    mpris = ["busctl", "--user", "--timeout=5", "call", "org.mpris.MediaPlayer2.orlina", "/org/mpris/MediaPlayer2",
             "org.mpris.MediaPlayer2.Player", "Pause"]
    return [
        Player("ours", "ours", {"mp3": [ours, mp3], "wav": [ours, wav]}, idle=[ours], pause=mpris, seed=seed_ours),
        # Audacious writes its configuration when SIGTERM ends it.
        Player("audacious", "Audacious", {"mp3": ["audacious", mp3], "wav": ["audacious", wav]},
               idle=["audacious"], pause=["audtool", "playback-pause"]),
        # qmmp writes its configuration only when it quits; SIGTERM would end it without.
        Player("qmmp", "qmmp", {"mp3": ["qmmp", mp3], "wav": ["qmmp", wav]}, idle=["qmmp"],
               pause=["qmmp", "--pause"], quit=["qmmp", "--quit"]),
        Player("mpv", "mpv --no-video", {"mp3": ["mpv", "--no-video", mp3], "wav": ["mpv", "--no-video", wav]}),
        Player("mpg123", "mpg123 -o pulse", {"mp3": ["mpg123", "-o", "pulse", mp3]}),
        Player("paplay", "paplay", {"wav": ["paplay", wav]}),
    ]


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    ours, mp3, wav = sys.argv[1], sys.argv[2], sys.argv[3]
    play_seconds = float(sys.argv[4]) if len(sys.argv) > 4 else 30
    idle_seconds = float(sys.argv[5]) if len(sys.argv) > 5 else 30
    rounds = int(sys.argv[6]) if len(sys.argv) > 6 else 5

    root = tempfile.mkdtemp(prefix="player_bench.")
    atexit.register(shutil.rmtree, root, True)
    bus = start_session_bus(root)
    if bus:
        atexit.register(stop, bus)
    present = []
    for player in players(ours, mp3, wav):
        if player.name != "ours" and shutil.which(next(iter(player.argv.values()))[0]) is None:
            for fmt in player.argv:
                for key in ("onset_ms", "cpu_pct", "wakeups", "peak_mb"):
                    print(f"{key}_{player.name}_{fmt}=missing")
            if player.idle_argv:
                for key in ("idle_cpu_pct", "idle_wakeups", "idle_mb", "paused_cpu_pct", "paused_wakeups"):
                    print(f"{key}_{player.name}=missing")
            continue
        player.home(root)
        present.append(player)
    runs = [(p, fmt) for p in present for fmt in p.argv]
    failed = {}  # (player, fmt) -> word; that run is left out from then on

    def attempt(player, fmt, seconds, inspect=None):
        if (player.name, fmt) in failed:
            return None
        try:
            return sound_and_play(listener, player, fmt, seconds, inspect)
        except Failed as e:
            print(e, file=sys.stderr)
            failed[(player.name, fmt)] = e.word
            return None

    listener = SinkListener()
    try:
        # The first launch of each, not counted: it writes the configuration the others read.
        for player, fmt in runs:
            attempt(player, fmt, 0)
        # Alternating rounds keep every player under the same load from the rest of the machine.
        onsets = {run: [] for run in runs}
        for _ in range(rounds):
            for player, fmt in runs:
                result = attempt(player, fmt, 0)
                if result is not None:
                    onsets[(player, fmt)].append(result["onset_ms"])
        for player, fmt in runs:
            key = f"{player.name}_{fmt}"
            if onsets[(player, fmt)]:
                print(f"onset_ms_{key}={statistics.median(onsets[(player, fmt)]):.0f}")
                print(f"onset_all_{key}={' '.join(f'{v:.0f}' for v in onsets[(player, fmt)])}")
            else:
                print(f"onset_ms_{key}={failed.get((player.name, fmt), 'no_sound')}")
        # Playing: every player on the MP3, and the WAVE where it is the player's only song or
        # our own (beside paplay, the floor).
        for player, fmt in runs:
            if fmt == "wav" and player.name not in ("ours", "paplay"):
                continue
            inspect = maps_libmpv if player.name == "ours" else None
            result = attempt(player, fmt, play_seconds, inspect)
            key = f"{player.name}_{fmt}"
            if result is None:
                word = failed.get((player.name, fmt), "no_sound")
                for k in ("cpu_pct", "wakeups", "peak_mb"):
                    print(f"{k}_{key}={word}")
                if player.name == "ours":
                    print(f"libmpv_{fmt}={word}")
                continue
            print(f"cpu_pct_{key}={result['cpu_pct']:.2f}")
            print(f"wakeups_{key}={result['wakeups']:.0f}")
            print(f"peak_mb_{key}={result['peak_mb']:.1f}")
            print(f"threads_{key}={result['threads']}")
            if player.name == "ours":
                print(f"libmpv_{fmt}={result['inspected']}")

        # The windows at rest: without a song, then paused in the MP3.
        for paused, prefix in ((False, "idle"), (True, "paused")):
            for player in present:
                if player.idle_argv is None:
                    continue
                try:
                    result = idle_window(listener, player, idle_seconds, paused)
                except Failed as e:
                    print(e, file=sys.stderr)
                    print(f"{prefix}_cpu_pct_{player.name}={e.word}")
                    print(f"{prefix}_wakeups_{player.name}={e.word}")
                    if not paused:
                        print(f"{prefix}_mb_{player.name}={e.word}")
                    continue
                print(f"{prefix}_cpu_pct_{player.name}={result['cpu_pct']:.3f}")
                print(f"{prefix}_wakeups_{player.name}={result['wakeups']:.1f}")
                print(f"{prefix}_threads_{player.name}={result['threads']}")
                if not paused:
                    print(f"{prefix}_mb_{player.name}={result['mb']:.1f}")
    finally:
        listener.close()


if __name__ == "__main__":
    main()
