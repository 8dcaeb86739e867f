#include "app/next_song.h"

#include <string>

#include "core/controls.h"
#include "core/player_state.h"
#include "features/section_repeat.h"
#include "platform/platform.h"
#include "playback/device_numbers.h"
#include "playback/flac_mode.h"
#include "playback/media_channel.h"
#include "playlist/playlist.h"

namespace orlina {

namespace {

struct Prepared {
    bool held = false;   // a next song was looked for, for the song below
    bool flac = false;   // queued on the sound of FLAC mode, else prepared on the media channel
    int64_t song = 0;    // the channel's open, or FLAC mode's sound, the next song belongs to
    std::string next;
    bool taken = false;  // the device or the sound holds the next song
};

Prepared prepared;

// Only a plain end of song leads to the next song in order, started at once at full level: a
// fade or cross-fade shapes that start, a section loops, and shuffle picks at random when the
// song ends. FLAC mode has no fades or sections of its own, and follows the same box.
bool followsWithoutGap() {
    const PlayerState& s = state();
    const bool song = s.musicActive == 1 && s.flacActive == 0 && !sectionRepeatActive();
    const bool flac = s.flacActive == 1;
    return (song || flac) && s.movieActive == 0 && s.stopped == 0 && toolkit().state(AutoNextCheck) == 1 &&
           s.fadeInEnabled == 0 && s.fadeOutEnabled == 0 && s.crossFadeEnabled == 0 && s.crossFadeActive == 0 &&
           s.fadeOutActive == 0 && s.shuffleEnabled == 0 && !s.currentFile.empty();
}

int64_t currentSong(bool flac) { return flac ? flacSoundsStarted() : channel::opensSent(); }

void drop() {
    // A song started since forgot what was prepared for the one before.
    if (prepared.held && prepared.taken && prepared.song == currentSong(prepared.flac)) {
        if (prepared.flac) soundFacility().dropNext(SoundNumber);
        else channel::dropNext(ChannelNumber);
    }
    prepared = Prepared{};
}

}  // namespace

void nextSongStep() {
    if (!followsWithoutGap()) {
        drop();
        return;
    }
    const bool flac = state().flacActive == 1;
    if (prepared.held && prepared.flac != flac) drop();
    // In FLAC mode the next file is taken over here, once its sound has begun.
    if (flac && prepared.held && prepared.taken && soundFacility().takeFollowOn(SoundNumber)) {
        flacFollowOn(prepared.next);
        prepared = Prepared{};
    }
    if (prepared.held && prepared.song == currentSong(flac)) return;
    const std::string next = peekNextInOrder(state().currentFile);
    bool taken = false;
    if (!next.empty()) taken = flac ? soundFacility().queueNext(SoundNumber, next) : channel::prepareNext(ChannelNumber, next);
    prepared = Prepared{true, flac, currentSong(flac), next, taken};
}

}  // namespace orlina
