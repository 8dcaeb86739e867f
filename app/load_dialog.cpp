#include "app/load_dialog.h"

#include <unistd.h>

#include "core/controls.h"
#include "core/limits.h"
#include "core/paths.h"
#include "core/player_state.h"
#include "core/texts.h"
#include "features/fade_in.h"
#include "features/fade_out.h"
#include "features/volume.h"
#include "media/header_scan.h"
#include "media/id3v1_tag.h"
#include "platform/platform.h"
#include "platform/toolkit.h"
#include "playback/device_numbers.h"
#include "playback/flac_mode.h"
#include "playback/media_channel.h"
#include "playback/movie_mode.h"
#include "playlist/playlist.h"
#include "settings/settings_file.h"
#include "ui/display_format.h"
#include "ui/format_badge.h"

namespace orlina {

namespace {

constexpr const char* DialogTitle = "Choose File";
constexpr const char* DialogFilter =
    "Media (Wave,MP3,OGG,AIF,WMA,FLAC)|*.wav;*.ogg;*.mp3;*.aif;*.wma;*.flac|Wave|*.wav|mp3|*.mp3|OGG|*.OGG|AIF|*.aif|"
    "WMA|*.wma|FLAC|*.flac|ALL|*.*";

void openChosenSong() {
    PlayerState& s = state();
    endFades();
    if (channel::open(ChannelNumber, s.currentFile) == 1) {
        s.loadFailed = 0;
        s.songLength = static_cast<double>(channel::queryLength(ChannelNumber));
        toolkit().setMaximum(PositionSlider, roundLength(s.songLength));
        toolkit().setMaximum(PositionBar, roundLength(s.songLength));
        s.repeatA = 0;
        s.repeatB = roundLength(s.songLength);
        toolkit().setMaximum(RepeatBSpin, s.repeatB);
        toolkit().setMaximum(RepeatASpin, roundLength(s.songLength - 1));
        toolkit().setText(RepeatASpin, s.isVbr == 1 ? formatVbrPosition(s.repeatA) : formatMs(s.repeatA));
        toolkit().setText(RepeatBSpin, s.isVbr == 1 ? formatVbrLength() : formatMs(s.repeatB));
        if (s.songVolume >= 1 && s.muted == 0) {
            showSongVolume(s.songVolume);
            channel::setVolume(ChannelNumber, s.songVolume * ChannelScaleFactor);
        } else if (s.muted == 1) {
            channel::setVolume(ChannelNumber, 0);
        }
        showPosition(0, s.songLength);
        s.musicActive = 1;
        showFileLine(s.currentFile);
        s.tagTitle = readTagField("titel", s.currentFile);
        toolkit().setWindowTitle(MainWindow, s.tagTitle.empty() ? NoTagTitle
                                                                : PlayingTitlePrefix + s.tagTitle);
        if (s.paused == 1) {
            bannerResumed();
            s.paused = 0;
        }
        if (s.fadeInEnabled == 1) channel::setVolume(ChannelNumber, 0);
        channel::play(ChannelNumber);
        if (soundFacility().exists(SoundNumber)) soundFacility().stop(SoundNumber);
        s.speed = toolkit().state(SpeedSpin);
        channel::setSpeed(ChannelNumber, s.speed * ChannelScaleFactor);
    } else {
        toolkit().setText(InfoText, "File");
        // The title no longer names the song that played before: that song is closed now.
        toolkit().setWindowTitle(MainWindow, PlainTitle);
    }
    if (channel::queryMode(ChannelNumber) == ModeNone) {
        toolkit().setText(InfoText, CantPlayChosenNotice);
        s.loadFailed = 1;
    }
}

// The playlist, the badge and the fade after a load; `chosen` is false for a click other than a
// left click, which opens no dialog.
void finishLoad(bool chosen) {
    PlayerState& s = state();
    if (s.loadFailed == 0) {
        buildPlaylist(s.currentFile);
        locateCurrentEntry(s.currentFile);
        toolkit().setState(PlaylistList, s.currentIndex - 1);
    }
    updateFormatBadge();
    // Only a click that chose a file starts a song, so only such a click arms the fade-in.
    if (s.fadeInEnabled == 1 && chosen) armFadeIn();
}

}  // namespace

std::string folderPart(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void loadMusicButton(int eventType) {
    PlayerState& s = state();
    if (eventType == EventLeftClick) {
        writePendingSettings();  // the dialog holds the loop
        std::string chosen;
        {
            HeldLoop held("the file dialog");
            chosen = toolkit().openFileDialog(DialogTitle, s.lastFolder, DialogFilter, 0);
        }
        loadMusicFile(chosen);
        return;
    }
    // Any other click is the way out of FLAC mode without a dialog.
    endFlacMode();
    finishLoad(false);
}

void loadMusicFile(const std::string& path) {
    PlayerState& s = state();
    // Only a chosen file ends FLAC mode: a FLAC file that plays on keeps its mode, and with it
    // the controls that pause and stop it.
    if (path.empty()) return;
    s.flacActive = 0;
    s.currentFile = path;
    s.extension = lowerEnding(s.currentFile);
    channel::close(ChannelNumber);
    if (s.extension == "flac") flacDialogLoad();
    if (s.flacActive == 0) {
        s.isVbr = 0;
        scanHeader(s.currentFile);
    }
    s.lastFolder = folderPart(s.currentFile);
    if (!s.lastFolder.empty() && chdir(s.lastFolder.c_str()) != 0) {
        // The folder vanished since the dialog: the song is still opened by its full path.
    }
    if (s.flacActive == 0) {
        if (s.movieActive) endMovieMode();
        if (s.musicActive) {
            channel::close(ChannelNumber);
            s.musicActive = 0;
            s.stopped = 0;
        }
        openChosenSong();
    }
    finishLoad(true);
}

}  // namespace orlina
