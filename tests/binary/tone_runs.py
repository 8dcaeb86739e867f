#!/usr/bin/env python3
"""The tones a recording of the sink holds, in the order they were heard: each 20 ms window is
given the nearest of the candidate frequencies (from its zero crossings), or none when it is
silent or lies between them; a run of at least two windows of one tone counts as heard. Prints
one "FREQ:SECONDS" item a run, separated by spaces, or "none". Reads 16-bit stereo at 44.1 kHz,
as record_sink writes it.
Usage: tone_runs.py RECORDING.raw FREQ [FREQ...]
"""
import sys

from sink_recording import RATE, read_samples

WINDOW = 882  # 20 ms
LOUD = 2000  # a tone at half scale peaks near 16000; the mixer's noise stays far below
TOLERANCE = 0.08  # of the candidate's frequency


def classify(window, candidates):
    if max(abs(v) for v in window) < LOUD:
        return None
    crossings = sum(1 for a, b in zip(window, window[1:]) if (a < 0) != (b < 0))
    freq = crossings * RATE / (2 * len(window))
    best = min(candidates, key=lambda c: abs(freq - c))
    return best if abs(freq - best) <= best * TOLERANCE else None


def runs(left, candidates):
    found = []  # [freq, windows]
    current, length = None, 0
    for start in range(0, len(left) - WINDOW + 1, WINDOW):
        c = classify(left[start:start + WINDOW], candidates)
        if c == current:
            length += 1
            continue
        if current is not None and length >= 2:
            if found and found[-1][0] == current:
                found[-1][1] += length
            else:
                found.append([current, length])
        current, length = c, 1
    if current is not None and length >= 2:
        if found and found[-1][0] == current:
            found[-1][1] += length
        else:
            found.append([current, length])
    return found


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    samples = read_samples(sys.argv[1])
    found = runs(samples[0::2], [float(f) for f in sys.argv[2:]])
    print(" ".join(f"{int(f)}:{n * WINDOW / RATE:.2f}" for f, n in found) or "none")


if __name__ == "__main__":
    main()
