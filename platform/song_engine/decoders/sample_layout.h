// What every decoder does to its samples before handing them out: keep them in [-1, 1] (a
// lossy decoder overshoots on loud material, a float file may hold anything, NaN included) and
// put the channels of the Vorbis order (Vorbis, Opus) into the WAVE order; and the bounds
// every decoder keeps.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace orlina::song_engine {

inline float clampSample(float s) {
    if (s >= -1.0f && s <= 1.0f) return s;
    if (s > 1.0f) return 1.0f;
    if (s < -1.0f) return -1.0f;
    return 0.0f;  // NaN
}

constexpr unsigned MaxSongChannels = 8;
// More frames than any real song has (a year at 768 kHz is 2^44), so that a length a damaged
// header claims still fits frames × 1000 in 64 bits.
constexpr int64_t MaxSongFrames = int64_t(1) << 45;

// For `channels` channels in the Vorbis order, which of them goes to each WAVE position:
// wave[i] = vorbis[map[i]]. 3: L C R; 5: FL C FR BL BR; 6: FL C FR BL BR LFE;
// 7: FL C FR SL SR BC LFE; 8: FL C FR SL SR BL BR LFE.
inline const std::array<unsigned char, MaxSongChannels>& vorbisToWave(unsigned channels) {
    static const std::array<std::array<unsigned char, MaxSongChannels>, MaxSongChannels + 1> maps = {{
        {0, 1, 2, 3, 4, 5, 6, 7},  // 0
        {0, 1, 2, 3, 4, 5, 6, 7},  // 1
        {0, 1, 2, 3, 4, 5, 6, 7},  // 2
        {0, 2, 1, 3, 4, 5, 6, 7},  // 3
        {0, 1, 2, 3, 4, 5, 6, 7},  // 4
        {0, 2, 1, 3, 4, 5, 6, 7},  // 5
        {0, 2, 1, 5, 3, 4, 6, 7},  // 6
        {0, 2, 1, 6, 5, 3, 4, 7},  // 7
        {0, 2, 1, 7, 5, 6, 3, 4},  // 8
    }};
    return maps[std::min(channels, MaxSongChannels)];
}

}  // namespace orlina::song_engine
