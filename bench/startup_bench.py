#!/usr/bin/env python3
"""What starting costs, for one or more builds of the player beside mpv, in the same run on the
same file: launch to the first sound at the sink (median of alternating rounds), resident memory
idling without a song and its peak, and the time and peak memory of a start without a display
(which ends at once, after loading the libraries).

Runs inside tests/harness.sh (an X display and the null sink "nullsink"); the player starts
at song volume 100 (its first run, or a settings folder that holds that volume). Prints one line per player and measure.
Usage: startup_bench.py SONG.mp3 ROUNDS PLAYER [PLAYER...]
"""
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from player_bench import SinkListener, play_once, status_kb, stop  # noqa: E402


def idle_rss(argv, settle=3.0):
    """Resident and peak memory of a player started without a song, once its window is up."""
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(settle)
    if proc.poll() is not None:
        sys.exit(f"startup_bench: {argv[0]} ended while idle")
    rss, peak = status_kb(proc.pid, "VmRSS"), status_kb(proc.pid, "VmHWM")
    stop(proc)
    return rss / 1024, peak / 1024


def headless(player, rounds):
    """Wall time and peak memory of a start with no display: it only loads and ends."""
    times, peaks = [], []
    env = dict(os.environ, DISPLAY="")
    for _ in range(rounds):
        start = time.monotonic()
        proc = subprocess.Popen([player], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = status
        times.append((time.monotonic() - start) * 1000)
        peaks.append(usage.ru_maxrss / 1024)
    return statistics.median(times), statistics.median(peaks)


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    song, rounds, players = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    names = {f"player{i + 1}": p for i, p in enumerate(players)}
    for name, path in names.items():
        print(f"{name} = {path}")
    argvs = {name: [path, song] for name, path in names.items()}
    argvs["mpv"] = ["mpv", "--no-video", "--no-terminal", song]

    listener = SinkListener()
    try:
        onsets = {name: [] for name in argvs}
        for _ in range(rounds):
            for name, argv in argvs.items():
                onsets[name].append(play_once(listener, argv, 0)["onset_ms"])
    finally:
        listener.close()
    for name in argvs:
        print(f"{name}: launch to sound, median of {rounds}: {statistics.median(onsets[name]):.0f} ms "
              f"(all: {' '.join(f'{v:.0f}' for v in onsets[name])})")
    for name, path in names.items():
        rss, peak = idle_rss([path])
        print(f"{name}: idle without a song: RSS {rss:.1f} MB, peak {peak:.1f} MB")
    rss, peak = idle_rss(["mpv", "--idle=yes", "--no-terminal", "--no-video"])
    print(f"mpv: idle without a file (--idle): RSS {rss:.1f} MB, peak {peak:.1f} MB")
    for name, path in names.items():
        ms, peak = headless(path, rounds)
        print(f"{name}: start without a display, median of {rounds}: {ms:.0f} ms, peak {peak:.1f} MB")


if __name__ == "__main__":
    main()
