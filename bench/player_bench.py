#!/usr/bin/env python3
"""The real player beside the mpv command line, Audacious and qmmp, one after the other in the
same run on the same file: the time from launch to the first sound at the sink, the CPU while
playing, the peak resident memory; and the CPU and resident memory of each player with a window
idling without a song (mpv has no window: only its idle CPU is read, for the player's own row).

Runs inside tests/harness.sh (an X display and a PulseAudio server with the null sink
"nullsink"). Audacious and qmmp each start with a configuration folder of their own, made fresh
for every launch. Prints key=value lines for bench/run, NAME one of ours, mpv, audacious, qmmp:
    onset_ms_NAME= cpu_pct_NAME= peak_mb_NAME= idle_cpu_pct_NAME= idle_mb_NAME=
A peer that is not installed reads "missing", one that never sounded at the sink "no_sound".
Usage: player_bench.py PLAYER SONG.mp3 [PLAY_SECONDS] [IDLE_SECONDS] [ONSET_ROUNDS]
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

RATE_BYTES = 44100 * 4  # 16-bit stereo
CLK_TCK = os.sysconf("SC_CLK_TCK")
# Loud enough to be the song, far above the keep-alive stream's zeros.
THRESHOLD = 1000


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

    def wait_quiet(self, seconds=0.5, timeout=10):
        """Waits until the sink has been silent for a while, so one run's tail is not the next's onset."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            self.arm()
            time.sleep(seconds)
            with self.lock:
                if self.loud_at is None:
                    self.armed = False
                    return
        sys.exit("player_bench: the sink does not fall silent")

    def close(self):
        self.proc.kill()
        self.proc.wait()


def ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def status_kb(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def peak_kb(pid):
    return status_kb(pid, "VmHWM")


class NoSound(SystemExit):
    """A player gave no sound or ended early; uncaught it ends the bench with its message."""


def stop(proc):
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


_homes = None


def fresh_home():
    """Environment for a peer whose settings, playlists and caches go to a new empty folder, so
    that no launch reads what an earlier one (or the user) left behind. Removed at exit."""
    global _homes
    if _homes is None:
        _homes = tempfile.mkdtemp(prefix="player_bench.")
        atexit.register(shutil.rmtree, _homes, True)
    home = tempfile.mkdtemp(dir=_homes)
    return dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/.config", XDG_DATA_HOME=f"{home}/.local/share",
                XDG_CACHE_HOME=f"{home}/.cache")


# Each player: the command that plays SONG at once, the one that idles with its window and no
# song (None: no window to idle with), and whether it needs a fresh configuration folder.
# Audacious runs its GTK interface in both (-G; -H would have no window to idle with).
def commands(player, song):
    return {
        "ours": ([player, song], [player], False),
        "mpv": (["mpv", "--no-video", "--no-terminal", song], None, False),
        "audacious": (["audacious", "-G", song], ["audacious", "-G"], True),
        "qmmp": (["qmmp", song], ["qmmp"], True),
    }


def play_once(listener, argv, play_seconds, env=None):
    """Launches, waits for sound; with play_seconds, also measures CPU and peak memory."""
    listener.wait_quiet()
    listener.arm()
    start = time.monotonic()
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    loud = listener.wait_loud(15)
    if loud is None:
        stop(proc)
        raise NoSound(f"player_bench: no sound at the sink from {argv[0]}")
    result = {"onset_ms": (loud - start) * 1000}
    if play_seconds:
        time.sleep(1)  # the start-up's own work is not part of playing
        t0, w0 = ticks(proc.pid), time.monotonic()
        time.sleep(play_seconds)
        t1, w1 = ticks(proc.pid), time.monotonic()
        if proc.poll() is not None:
            raise NoSound(f"player_bench: {argv[0]} ended before the {play_seconds} s were over")
        result["cpu_pct"] = 100 * (t1 - t0) / CLK_TCK / (w1 - w0)
        result["peak_mb"] = peak_kb(proc.pid) / 1024
    stop(proc)
    return result


def idle(argv, seconds, env=None):
    """CPU (% of a core) over SECONDS and resident memory (MB) at their end, started without a song."""
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(3)  # the window comes up; starting is not idling
    if proc.poll() is not None:
        sys.exit(f"player_bench: {argv[0]} ended while idle")
    t0, w0 = ticks(proc.pid), time.monotonic()
    time.sleep(seconds)
    t1, w1 = ticks(proc.pid), time.monotonic()
    rss = status_kb(proc.pid, "VmRSS") / 1024
    stop(proc)
    return 100 * (t1 - t0) / CLK_TCK / (w1 - w0), rss


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    player, song = sys.argv[1], sys.argv[2]
    play_seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 30
    idle_seconds = float(sys.argv[4]) if len(sys.argv) > 4 else 20
    rounds = int(sys.argv[5]) if len(sys.argv) > 5 else 5
    players = commands(player, song)
    for name, (argv, _, _) in list(players.items()):
        if name != "ours" and shutil.which(argv[0]) is None:
            del players[name]
            for key in ("onset_ms", "cpu_pct", "peak_mb", "idle_cpu_pct", "idle_mb"):
                print(f"{key}_{name}=missing")

    def env_for(name):
        return fresh_home() if players[name][2] else None

    silent = set()

    def play(name, seconds):
        """One run of play_once; a peer that gives no sound is noted and left out from then on,
        the player and mpv end the bench (their rows need them)."""
        try:
            return play_once(listener, players[name][0], seconds, env_for(name))
        except NoSound as e:
            if name in ("ours", "mpv"):
                raise
            print(e, file=sys.stderr)
            silent.add(name)
            return None

    listener = SinkListener()
    try:
        # Alternating rounds keep every player under the same load from the rest of the machine.
        onsets = {name: [] for name in players}
        for _ in range(rounds):
            for name in players:
                run = play(name, 0) if name not in silent else None
                if run is not None:
                    onsets[name].append(run["onset_ms"])
        for name in players:
            long_run = play(name, play_seconds) if name not in silent else None
            if long_run is None:
                for key in ("onset_ms", "cpu_pct", "peak_mb"):
                    print(f"{key}_{name}=no_sound")
                continue
            print(f"onset_ms_{name}={statistics.median(onsets[name]):.0f}")
            print(f"cpu_pct_{name}={long_run['cpu_pct']:.2f}")
            print(f"peak_mb_{name}={long_run['peak_mb']:.1f}")
    finally:
        listener.close()
    for name, (_, idle_argv, _) in players.items():
        if idle_argv is not None:
            cpu, rss = idle(idle_argv, idle_seconds, env_for(name))
            print(f"idle_cpu_pct_{name}={cpu:.3f}")
            print(f"idle_mb_{name}={rss:.1f}")
    # mpv has no window; its idle CPU without a file stays beside the player's own idle row.
    cpu, _ = idle(["mpv", "--idle=yes", "--no-terminal", "--no-video"], idle_seconds)
    print(f"idle_cpu_pct_mpv={cpu:.3f}")


if __name__ == "__main__":
    main()
