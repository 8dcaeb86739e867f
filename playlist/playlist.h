// The songs of the working folder and the moves through them.
#pragma once

#include <cstdint>
#include <string>

namespace orlina {

void buildPlaylist(const std::string& path);
void locateCurrentEntry(const std::string& path);
std::string nextEntry();
// The song nextEntry would take, in order, after the song at path once the playlist has been
// built again: nothing is changed, neither the playlist nor the list nor the current slot.
std::string peekNextInOrder(const std::string& path);
std::string previousEntry();
int64_t pickRandomEntry();
void highlightEntry(int64_t slot);
// The click handler of PlaylistList in music mode and the shuffle check box.
void onShuffleCheck();
// Seeds the generator of the random pick; it is seeded from the clock at its first use otherwise.
void seedRandomPick(uint64_t seed);
// Draws a whole number from 0 to max inclusive, every value equally likely.
int64_t randomUpTo(int64_t max);

}  // namespace orlina
