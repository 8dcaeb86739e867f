# Helpers of the fade-out and cross-fade test of the real binary, beyond lib.sh.
# Sourced after lib.sh and setup_test.

# A settings file as an earlier run would have left it: song volume, auto-next, the default
# window position and the folder.
fade_settings() {  # fade_settings VOLUME AUTONEXT FOLDER
    mkdir -p "$XDG_CONFIG_HOME/DI3Vavadi"
    printf "\\x$(printf %02x "$1")\\x$(printf %02x "$2")\\x90\\x01\\xb8\\x01%s" "$3" \
        >"$XDG_CONFIG_HOME/DI3Vavadi/DI3Vavadi.ini"
}


# The levels of a recording (16-bit stereo at 44.1 kHz, left channel), window by window: the
# window's start in seconds, its RMS, then the amplitude of each FREQ (a Goertzel filter on the
# window), all as fractions of full scale. Windows of 0.5 s put 440 Hz and 1000 Hz on exact bins.
window_levels() {  # window_levels FILE WINDOW_SECONDS [FREQ...]
    python3 - "$@" <<'PY'
import array, math, sys
path, window = sys.argv[1], float(sys.argv[2])
freqs = [float(f) for f in sys.argv[3:]]
raw = open(path, 'rb').read()
samples = array.array('h')
samples.frombytes(raw[: len(raw) // 4 * 4])
left = samples[0::2]
n = int(44100 * window)
for start in range(0, len(left) - n + 1, n):
    block = left[start:start + n]
    rms = math.sqrt(sum(x * x for x in block) / n) / 32768
    amps = []
    for f in freqs:
        k = 2 * math.cos(2 * math.pi * f / 44100)
        s1 = s2 = 0.0
        for x in block:
            s1, s2 = x + k * s1 - s2, s1
        power = max(s1 * s1 + s2 * s2 - k * s1 * s2, 0.0)
        amps.append(2 * math.sqrt(power) / n / 32768)
    print(f"{start / 44100:.2f} {rms:.5f}" + "".join(f" {a:.5f}" for a in amps))
PY
}
