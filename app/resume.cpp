#include "app/resume.h"

#include <algorithm>
#include <string>

#include "app/load_dialog.h"
#include "core/limits.h"
#include "core/paths.h"
#include "core/player_options.h"
#include "core/player_state.h"
#include "media/header_scan.h"
#include "playback/device_numbers.h"
#include "playback/media_channel.h"
#include "settings/options_file.h"
#include "settings/settings_file.h"
#include "ui/display_format.h"

namespace orlina {

namespace {

void forgetResumedSong() {
    resumeRecord() = ResumeRecord{};
    writeOptions();
}

}  // namespace

bool openResumedSong() {
    const ResumeRecord kept = resumeRecord();
    if (!options().resumeLastSong || kept.file.empty()) return false;
    // Only a file there is opened: a folder or nothing under the name is a song that is gone.
    if (pathSize(kept.file) < 0) {
        forgetResumedSong();
        return false;
    }
    PlayerState& s = state();
    s.isVbr = 0;
    scanHeader(kept.file);
    if (channel::open(ChannelNumber, kept.file) != 1) {
        channel::close(ChannelNumber);
        forgetResumedSong();
        return false;
    }
    s.musicActive = 1;
    s.currentFile = kept.file;
    s.songLength = static_cast<double>(channel::queryLength(ChannelNumber));
    channel::setVolume(ChannelNumber, s.songVolume * ChannelScaleFactor);
    // A seek leaves the song halted at its place; the pause makes that a pause, so that Play
    // and Pause go on from there and the end-of-song steps do not take it for a song played out.
    const int64_t place = std::clamp<int64_t>(kept.positionMs, 0, std::max<int64_t>(0, roundLength(s.songLength)));
    channel::seek(ChannelNumber, place);
    channel::pause(ChannelNumber);
    s.paused = 1;
    return true;
}

void showResumedSong() {
    PlayerState& s = state();
    showPosition(channel::queryPosition(ChannelNumber), s.songLength);
    bannerPaused();
}

void keepSongForResume() {
    PlayerState& s = state();
    if (!options().resumeLastSong || s.musicActive != 1 || s.currentFile.empty()) return;
    // The playlist names songs within the working folder; the record names them wherever the
    // next start is made from.
    const std::string file = s.currentFile.front() == '/' ? s.currentFile : workingFolder() + s.currentFile;
    if (file.front() != '/') return;
    resumeRecord() = {file, folderPart(file), std::max<int64_t>(0, channel::queryPosition(ChannelNumber))};
    writeOptions();
}

}  // namespace orlina
