#include "app/next_song.h"

#include <optional>
#include <string>

#include "app/player_state.h"
#include "features/section_repeat.h"
#include "playback/media_channel.h"
#include "platform/platform.h"
#include "playlist/playlist.h"

namespace orlina {

namespace {

struct Prepared {
    int64_t opens;  // the channel's open the song prepared for belongs to
    bool taken;     // the device holds the next song
};

std::optional<Prepared> prepared;

// Only a plain end of song leads to the next song in order, started at once at full level: a
// fade or cross-fade shapes that start, a section loops, and shuffle picks at random when the
// song ends.
bool followsWithoutGap() {
    const PlayerState& s = state();
    return s.musicActive == 1 && s.flacActive == 0 && s.movieActive == 0 && s.stopped == 0 &&
           toolkit().state(AutoNextCheck) == 1 && s.fadeInEnabled == 0 && s.fadeOutEnabled == 0 &&
           s.crossFadeEnabled == 0 && s.crossFadeActive == 0 && s.fadeOutActive == 0 && s.shuffleEnabled == 0 &&
           !sectionRepeatActive() && !s.currentFile.empty();
}

}  // namespace

void nextSongStep() {
    const int64_t opens = channel::opensSent();
    if (!followsWithoutGap()) {
        // A song reopened since forgot what was prepared for the one before.
        if (prepared && prepared->taken && prepared->opens == opens) channel::dropNext(ChannelNumber);
        prepared.reset();
        return;
    }
    if (prepared && prepared->opens == opens) return;
    const std::string next = peekNextInOrder(state().currentFile);
    prepared = Prepared{opens, !next.empty() && channel::prepareNext(ChannelNumber, next)};
}

}  // namespace orlina
