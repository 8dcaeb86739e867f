// Moving through the playlist: the current song's slot, the next and previous song, the
// shuffle pick and the highlight in PlaylistList.
#include "core/controls.h"
#include "core/player_state.h"
#include "platform/platform.h"
#include "playlist/playlist.h"

namespace orlina {

namespace {

// A slot outside the playlist (an empty one, or an index left from a larger one) names no song.
std::string songAt(int64_t slot) {
    const PlayerState& s = state();
    if (slot < 1 || slot > s.playlistCount || slot >= static_cast<int64_t>(s.entries.size())) return {};
    return s.entries[slot];
}

std::string takeSlot(int64_t slot) {
    PlayerState& s = state();
    s.currentIndex = slot;
    highlightEntry(slot);
    s.currentFile = songAt(slot);
    return s.currentFile;
}

}  // namespace

void highlightEntry(int64_t slot) { toolkit().setState(PlaylistList, slot - 1); }

void locateCurrentEntry(const std::string& path) {
    PlayerState& s = state();
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (int64_t i = 1; i <= s.playlistCount; ++i) {
        if (songAt(i) == name) s.currentIndex = i;  // a later equal slot wins
    }
}

int64_t pickRandomEntry() {
    PlayerState& s = state();
    int64_t previous = s.lastRandom;
    s.lastRandom = randomUpTo(s.playlistCount);
    if (s.lastRandom == previous) s.lastRandom = randomUpTo(s.playlistCount);
    // Slot 0 holds no song; drawing it gives slot 1, which is therefore picked twice as often.
    if (s.lastRandom == 0) s.lastRandom = 1;
    return s.lastRandom;
}

std::string nextEntry() {
    PlayerState& s = state();
    if (s.shuffleEnabled == 1) return takeSlot(pickRandomEntry());
    int64_t slot = s.currentIndex + 1;
    if (slot > s.playlistCount) slot = 1;
    return takeSlot(slot);
}

std::string previousEntry() {
    PlayerState& s = state();
    if (s.shuffleEnabled == 1) return takeSlot(pickRandomEntry());
    int64_t slot = s.currentIndex - 1;
    if (slot < 1) slot = s.playlistCount;
    return takeSlot(slot);
}

void onShuffleCheck() { state().shuffleEnabled = toolkit().state(ShuffleCheck) == 1; }

}  // namespace orlina
