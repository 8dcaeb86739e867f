/*
 * Records what the test server's null sink plays by running PulseAudio's command-line tools, and
 * reduces recordings to numbers a test can compare. recordSink takes raw bytes from capture and
 * turns them into samples, which rms and toneFrequency then measure. Call requireSoundServer
 * first, since a failed recorder shows up only as a short or empty recording.
 */
#include "tests/sound/sink_probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "tests/sound/audio_fixtures.h"

namespace orlina::testing {

bool requireSoundServer() {
    if (!requireTool("pactl") || !requireTool("parec")) return false;
    if (run("pactl info >/dev/null 2>&1") == 0) return true;
    ADD_FAILURE() << "no PulseAudio server answers 'pactl info': run the sound tests through tests/harness.sh";
    return false;
}

std::string capture(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

std::vector<int16_t> recordSink(double seconds) {
    // A frame is two channels of two bytes. The cast drops a part frame before the multiplication,
    // so 0.5 s gives 22050 frames and 88200 bytes.
    const size_t bytes = size_t(seconds * 44100) * 4;
    // head, not timeout: timeout would lose what parec has buffered.
    const std::string command =
        "parec -d nullsink.monitor --format=s16le --rate=44100 --channels=2 --raw --latency-msec=20 | head -c " +
        std::to_string(bytes);
    const std::string raw = capture(command);
    std::vector<int16_t> samples(raw.size() / 2);
    // The uint8_t casts keep a negative char from sign-extending over the other byte.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(uint16_t(uint8_t(raw[2 * i])) | uint16_t(uint8_t(raw[2 * i + 1])) << 8);
    return samples;
}

double rms(const std::vector<int16_t>& samples) {
    if (samples.empty()) return 0;
    double sum = 0;
    for (int16_t s : samples) sum += double(s) * s;
    return std::sqrt(sum / double(samples.size()));
}

double toneFrequency(const std::vector<int16_t>& stereo) {
    const size_t frames = stereo.size() / 2;
    if (frames < 2) return 0;
    size_t crossings = 0;
    // Only the left channel is read. A 440 Hz tone crosses zero about 880 times in one second, and
    // 880 / 2 / 1 gives 440.
    for (size_t i = 1; i < frames; ++i)
        if ((stereo[2 * (i - 1)] < 0) != (stereo[2 * i] < 0)) ++crossings;
    return crossings / 2.0 / (double(frames) / 44100.0);
}

}  // namespace orlina::testing
