#!/usr/bin/env python3
"""The longest silent stretch inside a recording of the sink, in milliseconds: between its first
and its last sound, the longest run of frames whose every sample is close to zero. A steady
tone crosses zero for at most a frame at a time, so any run of more than a few frames is a gap.
Reads 16-bit stereo at 44.1 kHz, as record_sink writes it. Prints the gap and the seconds from
the first sound to the last (which tell whether a second song was heard at all), or "none"
without any sound.
Usage: sink_gap.py RECORDING.raw
"""
import sys

from sink_recording import RATE, read_samples

# Far below a tone at half scale (which moves by about a thousand from one frame to the next
# near zero), far above the rounding noise of a mixer.
QUIET = 64


def longest_gap(samples):
    """(longest silent run, frames from the first sound to the last), or None without sound."""
    frames = len(samples) // 2
    loud = [abs(samples[2 * i]) > QUIET or abs(samples[2 * i + 1]) > QUIET for i in range(frames)]
    if True not in loud:
        return None
    first = loud.index(True)
    last = frames - 1 - loud[::-1].index(True)
    longest = run = 0
    for i in range(first, last + 1):
        run = 0 if loud[i] else run + 1
        longest = max(longest, run)
    return longest, last - first + 1


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    samples = read_samples(sys.argv[1])
    found = longest_gap(samples)
    print("none" if found is None else f"{found[0] * 1000 / RATE:.2f} {found[1] / RATE:.2f}")


if __name__ == "__main__":
    main()
