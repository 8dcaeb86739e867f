// Songs for the song device's tests and a reader of what the sink played.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orlina::testing {

// One 4 s tone at half of full scale, 440 Hz for its first 2 s and 880 Hz after, in each form the
// device plays. Made once per test process with sox, lame, oggenc and ffmpeg; a missing tool fails
// the running test and leaves its path empty.
struct DeviceSongs {
    std::string wav, mp3, aiff, ogg, wma;
};
const DeviceSongs& deviceSongs();
constexpr int64_t SongMs = 4000;
constexpr int64_t ChangeMs = 2000;
constexpr double LowHz = 440, HighHz = 880;

// Strength of one frequency in the left channel of a 44.1 kHz stereo recording.
double goertzel(const std::vector<int16_t>& stereo, size_t firstFrame, size_t frames, double hz);

// The recording in 10 ms blocks: '.' silence, 'L' the low tone, 'H' the high tone, '?' other.
constexpr int BlockMs = 10;
std::string toneBlocks(const std::vector<int16_t>& stereo);

}  // namespace orlina::testing
