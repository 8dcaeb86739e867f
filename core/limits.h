// The fixed sizes and values of the player: playlist slots, window defaults, volume units.
#pragma once

#include <cstdint>

namespace orlina {

// Fixed values of the player.
constexpr int64_t MixerUnitsPerPercent = 655;
constexpr int64_t ChannelScaleFactor = 10;
constexpr int64_t PlaylistSlots = 1025;
constexpr int64_t MaxPlaylistEntries = 1024;
constexpr int64_t DefaultWindowX = 400;
constexpr int64_t DefaultWindowY = 440;
constexpr int64_t MinStoredWindowX = 10;

}  // namespace orlina
