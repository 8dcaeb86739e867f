// What the test sound server's null sink plays, and the server's own view of its volume.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orlina::testing {

// Fails the running test (and returns false) unless a PulseAudio server answers; the tests that
// need one run under tests/harness.sh.
bool requireSoundServer();

// Runs a command and returns what it printed on stdout.
std::string capture(const std::string& command);

// Records `seconds` of the null sink's monitor as 44.1 kHz interleaved stereo s16.
std::vector<int16_t> recordSink(double seconds);

// Root mean square of all samples.
double rms(const std::vector<int16_t>& samples);
// The frequency of a tone in the left channel of a 44.1 kHz stereo recording, from its zero crossings.
double toneFrequency(const std::vector<int16_t>& stereo);

}  // namespace orlina::testing
