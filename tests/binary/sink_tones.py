#!/usr/bin/env python3
"""Which of two tones a recording of the sink plays, in order: the recording is cut into 50 ms
windows, each taken for the tone whose frequency holds more of its energy (or for silence), and
runs of one kind are joined. Prints the runs as LABEL:SECONDS, with A for the first frequency,
B for the second and - for silence, leaving out silence at either end of the recording.
Two songs of two tones joined once give "A:x B:y"; a replay of the first song, or a fragment of
either in the wrong place, shows as another run.
Reads 16-bit stereo at 44.1 kHz, as record_sink writes it.
Usage: sink_tones.py RECORDING.raw FREQ_A FREQ_B
"""
import math
import sys

from sink_recording import RATE, read_samples

WINDOW = RATE // 20
# A window quieter than this (RMS, of full scale 32768) is silence: far below a tone at any
# volume the tests play, far above a mixer's rounding noise.
QUIET_RMS = 100


def power_at(mono, freq):
    """The Goertzel power of one frequency in a window."""
    coeff = 2 * math.cos(2 * math.pi * freq / RATE)
    s1 = s2 = 0.0
    for x in mono:
        s1, s2 = x + coeff * s1 - s2, s1
    return s1 * s1 + s2 * s2 - coeff * s1 * s2


def runs(samples, freq_a, freq_b):
    labels = []
    for start in range(0, len(samples) // 2 - WINDOW + 1, WINDOW):
        mono = [(samples[2 * i] + samples[2 * i + 1]) / 2 for i in range(start, start + WINDOW)]
        rms = math.sqrt(sum(x * x for x in mono) / WINDOW)
        if rms < QUIET_RMS:
            labels.append("-")
        else:
            labels.append("A" if power_at(mono, freq_a) >= power_at(mono, freq_b) else "B")
    joined = []
    for label in labels:
        if joined and joined[-1][0] == label:
            joined[-1][1] += 1
        else:
            joined.append([label, 1])
    while joined and joined[0][0] == "-":
        joined.pop(0)
    while joined and joined[-1][0] == "-":
        joined.pop()
    return joined


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    samples = read_samples(sys.argv[1])
    found = runs(samples, float(sys.argv[2]), float(sys.argv[3]))
    print(" ".join(f"{label}:{count * WINDOW / RATE:.2f}" for label, count in found) or "none")


if __name__ == "__main__":
    main()
