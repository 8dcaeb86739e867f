#include "app/next_song.h"

#include <string>

#include "core/controls.h"
#include "core/player_options.h"
#include "core/player_state.h"
#include "features/section_repeat.h"
#include "platform/platform.h"
#include "playback/device_numbers.h"
#include "playback/flac_mode.h"
#include "playback/media_channel.h"
#include "playback/replay_gain.h"
#include "playlist/folder_look.h"
#include "playlist/playlist.h"

namespace orlina {

namespace {

struct Prepared {
    bool held = false;   // a next song was looked for, for the song below
    bool flac = false;   // queued on the sound of FLAC mode, else prepared on the media channel
    int64_t song = 0;    // the channel's open, or FLAC mode's sound, the next song belongs to
    std::string next;
    bool taken = false;  // the device or the sound holds the next song
    // The folder and the next song's file as they were when it was chosen.
    FolderLook folder;
    FileLook file;
    uint64_t options = 0;  // the options' revision when it was prepared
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

// Whether the song prepared is still the one the folder puts next. Songs copied in, removed or
// renamed change the folder; the prepared file rewritten or removed changes the file. Either
// way the folder is read again, and an unrelated change (a picture added) keeps the song.
bool stillNext() {
    const FolderLook folder = lookAtWorkingFolder();
    const FileLook file = lookAtFile(prepared.next);
    if (folder == prepared.folder && file == prepared.file) return true;
    if (file != prepared.file || peekNextInOrder(state().currentFile) != prepared.next) return false;
    prepared.folder = folder;
    return true;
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
    if (prepared.held && prepared.song == currentSong(flac)) {
        // Checked in every pass, so that a change well before the song's end is in time for the
        // song that follows to be the one the folder then holds.
        // A song prepared under other options may have been prepared at another gain.
        if (prepared.options == options().revision && stillNext()) return;
        drop();
    }
    // The folder is looked at before it is read: a change while it is read shows in the next pass.
    const FolderLook folder = lookAtWorkingFolder();
    const std::string next = peekNextInOrder(state().currentFile);
    const FileLook file = lookAtFile(next);
    bool taken = false;
    // A prepared song follows at the gain of the song before it, so only one of the same gain is
    // prepared; another is opened after the end, with its own gain from its first sound. FLAC
    // mode has no other way on to the next file: it is queued whatever its gain, and takes its
    // own gain once the sound has moved on to it.
    if (!next.empty() && (flac || songGain(next) == currentSongGain()))
        taken = flac ? soundFacility().queueNext(SoundNumber, next) : channel::prepareNext(ChannelNumber, next);
    prepared = Prepared{true, flac, currentSong(flac), next, taken, folder, file, options().revision};
}

}  // namespace orlina
