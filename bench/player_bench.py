#!/usr/bin/env python3
"""The real player beside the mpv command line, one after the other in the same run on the
same file: the time from launch to the first sound at the sink, the CPU while playing, the
peak resident memory; and the CPU of the player idling without a song.

Runs inside tests/harness.sh (an X display and a PulseAudio server with the null sink
"nullsink"). Prints key=value lines for bench/run:
    onset_ms_ours= onset_ms_mpv= cpu_pct_ours= cpu_pct_mpv= peak_mb_ours= peak_mb_mpv=
    idle_cpu_pct_ours= idle_cpu_pct_mpv=
Usage: player_bench.py PLAYER SONG.mp3 [PLAY_SECONDS] [IDLE_SECONDS] [ONSET_ROUNDS]
"""
import os
import signal
import statistics
import subprocess
import sys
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


def peak_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def stop(proc):
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def commands(player, song):
    return {
        "ours": [player, song],
        "mpv": ["mpv", "--no-video", "--no-terminal", song],
    }


def play_once(listener, argv, play_seconds):
    """Launches, waits for sound; with play_seconds, also measures CPU and peak memory."""
    listener.wait_quiet()
    listener.arm()
    start = time.monotonic()
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    loud = listener.wait_loud(15)
    if loud is None:
        stop(proc)
        sys.exit(f"player_bench: no sound at the sink from {argv[0]}")
    result = {"onset_ms": (loud - start) * 1000}
    if play_seconds:
        time.sleep(1)  # the start-up's own work is not part of playing
        t0, w0 = ticks(proc.pid), time.monotonic()
        time.sleep(play_seconds)
        t1, w1 = ticks(proc.pid), time.monotonic()
        if proc.poll() is not None:
            sys.exit(f"player_bench: {argv[0]} ended before the {play_seconds} s were over")
        result["cpu_pct"] = 100 * (t1 - t0) / CLK_TCK / (w1 - w0)
        result["peak_mb"] = peak_kb(proc.pid) / 1024
    stop(proc)
    return result


def idle_cpu(argv, seconds):
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(3)
    if proc.poll() is not None:
        sys.exit(f"player_bench: {argv[0]} ended while idle")
    t0, w0 = ticks(proc.pid), time.monotonic()
    time.sleep(seconds)
    t1, w1 = ticks(proc.pid), time.monotonic()
    stop(proc)
    return 100 * (t1 - t0) / CLK_TCK / (w1 - w0)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    player, song = sys.argv[1], sys.argv[2]
    play_seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 30
    idle_seconds = float(sys.argv[4]) if len(sys.argv) > 4 else 20
    rounds = int(sys.argv[5]) if len(sys.argv) > 5 else 5
    argvs = commands(player, song)

    listener = SinkListener()
    try:
        # Alternating rounds keep both sides under the same load from the rest of the machine.
        onsets = {name: [] for name in argvs}
        for _ in range(rounds):
            for name, argv in argvs.items():
                onsets[name].append(play_once(listener, argv, 0)["onset_ms"])
        for name, argv in argvs.items():
            long_run = play_once(listener, argv, play_seconds)
            print(f"onset_ms_{name}={statistics.median(onsets[name]):.0f}")
            print(f"cpu_pct_{name}={long_run['cpu_pct']:.2f}")
            print(f"peak_mb_{name}={long_run['peak_mb']:.1f}")
    finally:
        listener.close()
    print(f"idle_cpu_pct_ours={idle_cpu([player], idle_seconds):.3f}")
    print(f"idle_cpu_pct_mpv={idle_cpu(['mpv', '--idle=yes', '--no-terminal', '--no-video'], idle_seconds):.3f}")


if __name__ == "__main__":
    main()
