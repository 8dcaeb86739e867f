"""Reading a recording of the sink as record_sink writes it: 16-bit stereo samples, little-endian,
at 44.1 kHz, interleaved left and right."""
import array
import sys

RATE = 44100


def read_samples(path):
    """The recording's samples, interleaved, as signed 16-bit numbers."""
    samples = array.array("h")
    with open(path, "rb") as f:
        samples.frombytes(f.read())
    if sys.byteorder != "little":
        samples.byteswap()
    return samples
