// The numbers the player gives its media channel, FLAC sound and movie on the back-ends.
#pragma once

#include <cstdint>

namespace orlina {

// Object numbers of the back-ends.
constexpr int64_t ChannelNumber = 1;
constexpr int SoundNumber = 1;
constexpr int MovieNumber = 0;

}  // namespace orlina
