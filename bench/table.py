#!/usr/bin/env python3
"""Prints bench/run's tables from the key=value lines its benchmarks wrote (on standard input):
first what every player measured, then one row per measure with our figure, the peer figure it
is held to, the ratio ours/peer (below 1: ours is cheaper or faster), the target and whether it
is met. A figure that is not a number ("missing", "no_sound", ...) is shown as it is; a target
whose figures cannot all be had counts as not met. Exits 1 when a target is not met.
Usage: table.py PLAY_SECONDS IDLE_SECONDS < KEY_VALUES
"""
import sys

# The peers with a window that the start and playing targets compare with.
WINDOWED = (("audacious", "Audacious"), ("qmmp", "qmmp"), ("mpv", "mpv --no-video"))


def number(v):
    try:
        return float(v) if v not in ("", "nan", "inf") else None
    except (TypeError, ValueError):
        return None


def markdown(header, rows):
    widths = [max(len(str(r[i])) for r in [header] + rows) for i in range(len(header))]
    line = lambda r: "| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths)) + " |"
    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(line(r))


def main():
    play, idle = sys.argv[1], sys.argv[2]
    v = {}
    for text in sys.stdin:
        if "=" in text:
            key, value = text.rstrip("\n").split("=", 1)
            v[key] = value
    get = lambda key: v.get(key, "—")

    players = [("ours", "ours", "mp3"), ("ours", "ours, playing the WAVE", "wav"),
               ("audacious", "Audacious", "mp3"), ("qmmp", "qmmp", "mp3"), ("mpv", "mpv --no-video", "mp3"),
               ("mpg123", "mpg123 -o pulse (MP3)", "mp3"), ("paplay", "paplay (WAVE)", "wav")]
    rows = []
    for name, title, fmt in players:
        first = fmt == "mp3" or name == "paplay"
        rest = name in ("ours", "audacious", "qmmp") and fmt == "mp3"
        rows.append([title,
                     get(f"onset_ms_{name}_mp3") if first else "",
                     get(f"onset_ms_{name}_wav") if first else "",
                     get(f"cpu_pct_{name}_{fmt}"), get(f"wakeups_{name}_{fmt}"), get(f"peak_mb_{name}_{fmt}"),
                     get(f"threads_{name}_{fmt}"),
                     get(f"idle_cpu_pct_{name}") if rest else "", get(f"idle_wakeups_{name}") if rest else "",
                     get(f"idle_mb_{name}") if rest else "",
                     get(f"paused_cpu_pct_{name}") if rest else "", get(f"paused_wakeups_{name}") if rest else ""])
    markdown(["player", "launch to sound MP3, ms", "WAVE, ms", f"CPU playing {play} s, %", "wake-ups/s",
              "peak RSS, MB", "threads (+started, -ended)", f"CPU no song {idle} s, %", "wake-ups/s", "RSS, MB",
              f"CPU paused {idle} s, %", "wake-ups/s"], rows)
    print()
    print("Launch: median of the rounds, each launch warm (the configuration of an uncounted first start).")
    print("CPU: nanoseconds on a CPU of all threads (schedstat), in % of one core; wake-ups: voluntary and")
    print("involuntary context switches of all threads per second; memory: VmHWM playing, VmRSS at rest.")
    print()

    rows, failed = [], False

    def add(label, ours, peer, peer_name, ratio, target, met):
        nonlocal failed
        failed |= met == "NO"
        rows.append([label, ours, peer, peer_name, ratio, target, met])

    def against(label, ours_key, peers, target, pick="lowest"):
        """Ours over the lowest of PEERS [(key, title)] (or the one peer), within TARGET times."""
        ours = get(ours_key)
        figures = [(number(v.get(key)), title, v.get(key, "—")) for key, title in peers]
        present = [(f, t, raw) for f, t, raw in figures if f is not None]
        whole = len(present) == len(peers)
        if present:
            ref, ref_title, peer_cell = min(present)
        else:
            ref, ref_title = None, peers[0][1] if len(peers) == 1 else "none"
            peer_cell = figures[0][2] if len(peers) == 1 else "—"
        if len(peers) > 1:
            ref_title = f"{pick} of {len(peers)}: {ref_title}" + ("" if whole else " (of those present)")
        a = number(ours)
        ratio = f"{a / ref:.2f}" if a is not None and ref else "-"
        met = "yes" if whole and ratio != "-" and float(ratio) <= target else "NO"
        add(label, ours, peer_cell, ref_title, ratio, f"<= {target:g} x", met)

    def limit(label, ours_key, peer_key, peer_name, bound, unit):
        """Ours at most BOUND; the peer's figure beside it, with the ratio when both are numbers."""
        ours, peer = get(ours_key), get(peer_key) if peer_key else "—"
        a, b = number(ours), number(peer)
        ratio = f"{a / b:.2f}" if a is not None and b else "-"
        add(label, ours, peer, peer_name, ratio, f"<= {bound:g}{unit}", "yes" if a is not None and a <= bound else "NO")

    def shown(label, ours_key, peer_key, peer_name):
        ours, peer = get(ours_key), get(peer_key)
        a, b = number(ours), number(peer)
        add(label, ours, peer, peer_name, f"{a / b:.2f}" if a is not None and b else "-", "-", "-")

    for fmt, song in (("mp3", "MP3"), ("wav", "WAVE")):
        against(f"launch to sound at the sink, {song}, median, ms", f"onset_ms_ours_{fmt}",
                [(f"onset_ms_{n}_{fmt}", t) for n, t in WINDOWED], 0.6, "fastest")
    shown("launch to sound, MP3, beside a player without a window", "onset_ms_ours_mp3", "onset_ms_mpg123_mp3",
          "mpg123 -o pulse")
    shown("launch to sound, WAVE, beside a player without a window", "onset_ms_ours_wav", "onset_ms_paplay_wav",
          "paplay")
    against(f"CPU playing the MP3 {play} s, % core", "cpu_pct_ours_mp3",
            [(f"cpu_pct_{n}_mp3", t) for n, t in WINDOWED], 0.5, "cheapest")
    against("wake-ups/s playing the MP3, all threads", "wakeups_ours_mp3", [("wakeups_audacious_mp3", "Audacious")], 0.25)
    against("peak resident memory playing the MP3, MB", "peak_mb_ours_mp3", [("peak_mb_audacious_mp3", "Audacious")], 0.5)
    for fmt, song in (("mp3", "an MP3"), ("wav", "a WAVE")):
        loaded = get(f"libmpv_{fmt}")
        add(f"libmpv loaded while {song} plays", loaded, "", "", "", "no", "yes" if loaded == "no" else "NO")
    limit(f"wake-ups/s with no song, {idle} s", "idle_wakeups_ours", "idle_wakeups_audacious", "Audacious", 1, " /s")
    limit(f"wake-ups/s paused, {idle} s", "paused_wakeups_ours", "paused_wakeups_audacious", "Audacious", 1, " /s")
    against(f"CPU with no song, {idle} s, % core", "idle_cpu_pct_ours", [("idle_cpu_pct_audacious", "Audacious")], 0.1)
    shown(f"CPU paused, {idle} s, % core", "paused_cpu_pct_ours", "paused_cpu_pct_audacious", "Audacious")
    against("resident memory with no song, MB", "idle_mb_ours", [("idle_mb_audacious", "Audacious")], 0.5)
    against("FLAC load of 3 min stereo, s (median)", "flac_ours", [("flac_peer", "flac -d -c > /dev/null")], 0.7)
    against("header scan of 200 MB, s (best of 7)", "scan_ours", [("scan_peer", "grep -c -F Xing")], 1.0)
    against("MP3 playlist of 20000 files, s (best)", "list_mp3_ours", [("list_mp3_peer", "find -maxdepth 1 -iname + wc")],
            1.0)
    against("WAVE playlist of 20000 files, s (best)", "list_wav_ours",
            [("list_wav_peer", "find -maxdepth 1 -iname + wc")], 1.0)
    for fmt, song in (("wav", "WAVE"), ("mp3", "MP3"), ("ogg", "Ogg"), ("flac", "FLAC")):
        limit(f"auto-next gap, two {song} files, ms", f"gap_ms_ours_{fmt}", f"gap_ms_audacious_{fmt}", "audacious -H", 5,
              " ms")
    markdown(["measure", "ours", "peer", "peer", "ratio", "target", "met"], rows)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
