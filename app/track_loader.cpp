#include "app/track_loader.h"

#include "core/controls.h"
#include "core/limits.h"
#include "core/paths.h"
#include "core/player_state.h"
#include "core/texts.h"
#include "features/fade_in.h"
#include "features/fade_out.h"
#include "features/section_repeat.h"
#include "features/volume.h"
#include "media/header_scan.h"
#include "media/id3v1_tag.h"
#include "platform/platform.h"
#include "playback/device_numbers.h"
#include "playback/media_channel.h"
#include "playback/replay_gain.h"
#include "playlist/playlist.h"
#include "ui/display_format.h"
#include "ui/format_badge.h"

namespace orlina {

namespace {

constexpr const char* CantPlay = "Sorry can't play that song...possible Alienformat!";
constexpr const char* CantPlaySkipping =
    "Sorry can't play that song...possible Alienformat! Skipping to next Song in List";

bool isKeySite(LoadSite site) { return site == LoadSite::PreviousKey || site == LoadSite::NextKey; }

// Rebuilds the playlist, finds the current song in it and takes the site's entry.
void playlistStep(LoadSite site) {
    PlayerState& s = state();
    buildPlaylist(s.currentFile);
    locateCurrentEntry(s.currentFile);
    if (site == LoadSite::PreviousKey || site == LoadSite::PreviousButton) {
        previousEntry();
    } else if (site == LoadSite::ListClick) {
        s.currentFile = s.selectedIndex >= 0 && s.selectedIndex < PlaylistSlots ? s.entries[s.selectedIndex] : "";
    } else {
        nextEntry();
    }
}

void resetSection() {
    PlayerState& s = state();
    s.repeatA = 0;
    s.repeatB = roundLength(s.songLength);
    toolkit().setText(RepeatASpin, s.isVbr == 1 ? formatVbrPosition(s.repeatA) : formatMs(s.repeatA));
    toolkit().setText(RepeatBSpin, s.isVbr == 1 ? formatVbrLength() : formatMs(s.repeatB));
}

void applySongVolume() {
    PlayerState& s = state();
    if (s.songVolume >= 1 && s.muted == 0) {
        showSongVolume(s.songVolume);
        channel::setVolume(ChannelNumber, s.songVolume * ChannelScaleFactor);
    } else if (s.muted == 1) {
        channel::setVolume(ChannelNumber, 0);
    }
}

// The command-line start: the displays, title and badge follow in start-up itself.
void startFromCommandLine() {
    PlayerState& s = state();
    s.musicActive = 1;
    s.isVbr = 0;
    scanHeader(s.currentFile);
    channel::open(ChannelNumber, s.currentFile);
    applySongGain(s.currentFile);
    s.songLength = static_cast<double>(channel::queryLength(ChannelNumber));
    channel::setVolume(ChannelNumber, s.songVolume * ChannelScaleFactor);
    s.musicActive = 1;
    channel::seek(ChannelNumber, 1000);
    channel::play(ChannelNumber);
}

void failureAction(LoadSite site) {
    PlayerState& s = state();
    switch (site) {
        case LoadSite::AutoNext:
        case LoadSite::CrossFade:
            toolkit().setText(InfoText, CantPlaySkipping);
            s.stopped = 0;
            skipUnplayable();
            break;
        case LoadSite::Skip:
        case LoadSite::NextButton:
        case LoadSite::PreviousButton:
        case LoadSite::ListClick:
            toolkit().setText(InfoText, CantPlay);
            break;
        default:
            break;
    }
}

}  // namespace

void loadTrack(LoadSite site) {
    PlayerState& s = state();
    if (site == LoadSite::CommandLine) {
        startFromCommandLine();
        return;
    }
    if (isKeySite(site)) {
        if (!s.musicActive) return;
        s.stopped = 0;
    } else if (site == LoadSite::ListClick) {
        if (!s.musicActive || s.playlistCount <= 1) return;
        s.stopped = 0;
    } else if (site == LoadSite::NextButton || site == LoadSite::PreviousButton) {
        s.stopped = 0;
    }
    playlistStep(site);
    // The cross-fade's own start keeps the song before playing on channel 2.
    if (site != LoadSite::CrossFade) endFades();

    // Reads the new song's header, opens it on channel 1 in place of the song before and takes
    // its length.
    s.isVbr = 0;
    scanHeader(s.currentFile);
    channel::close(ChannelNumber);
    channel::open(ChannelNumber, s.currentFile);
    applySongGain(s.currentFile);
    s.songLength = static_cast<double>(channel::queryLength(ChannelNumber));
    // The A-B points and the position slider's range are the new song's at every site.
    resetSection();
    toolkit().setMaximum(PositionSlider, roundLength(s.songLength));
    toolkit().setMaximum(PositionBar, roundLength(s.songLength));
    // The song volume (or silence while muted), the position and file lines, and the window title
    // from the song's tag; after a previous or next key the title stays as it was when the tag has
    // no title.
    applySongVolume();
    showPosition(0, s.songLength);
    s.musicActive = 1;
    // A working folder that can no longer be told (it was removed) leaves the last folder for
    // the load dialog as it was, and the file line shows the name alone.
    const std::string folder = workingFolder();
    if (!folder.empty()) s.lastFolder = folder;
    showFileLine(folder + s.currentFile);
    s.tagTitle = readTagField("titel", s.currentFile);
    if (!s.tagTitle.empty()) {
        toolkit().setWindowTitle(MainWindow, PlayingTitlePrefix + s.tagTitle);
    } else if (!isKeySite(site)) {
        toolkit().setWindowTitle(MainWindow, PlainTitle);
    }
    // The speed of the spin box; a song that fades in, or comes in under a cross-fade, starts
    // silent; a skip past an unplayable song starts a little way in. Then it plays, and the badge
    // names its format.
    s.speed = toolkit().state(SpeedSpin);
    channel::setSpeed(ChannelNumber, s.speed * ChannelScaleFactor);
    const bool crossFade = site == LoadSite::CrossFade;
    if ((s.fadeInEnabled == 1 && site != LoadSite::Skip) || crossFade) channel::setVolume(ChannelNumber, 0);
    if (site == LoadSite::Skip) channel::seek(ChannelNumber, 750);
    channel::play(ChannelNumber);
    updateFormatBadge();
    if (site == LoadSite::ListClick) highlightEntry(s.selectedIndex);
    // A new song ends the pause, unless a previous or next key, auto-next or a cross-fade
    // started it.
    if (s.paused == 1 && !isKeySite(site) && site != LoadSite::AutoNext && !crossFade) {
        bannerResumed();
        s.paused = 0;
    }
    // A song the channel could not open (not checked after a previous or next key) is reported;
    // after auto-next or a cross-fade the player skips on to the song after it.
    if (!isKeySite(site) && channel::queryMode(ChannelNumber) == ModeNone) failureAction(site);
    // The fade-in rises from silence; the cross-fade's own rise replaces it.
    if (s.fadeInEnabled == 1 && site != LoadSite::Skip && !crossFade) armFadeIn();
}

void skipUnplayable() {
    if (!state().musicActive) return;
    loadTrack(LoadSite::Skip);
}

void autoNextStep() {
    PlayerState& s = state();
    if (!s.musicActive || toolkit().state(AutoNextCheck) != 1 || s.stopped != 0) return;
    if (sectionRepeatActive()) return;  // the end of a section is the A-B check's to handle
    if (channel::queryMode(ChannelNumber) == ModeStopped) loadTrack(LoadSite::AutoNext);
}

void repeatStep() {
    PlayerState& s = state();
    if (!s.musicActive || toolkit().state(RepeatCheck) != 1) return;
    if (sectionRepeatActive()) return;
    if (channel::queryMode(ChannelNumber) == ModeStopped) {
        channel::stop(ChannelNumber);
        showPosition(0, s.songLength);
        s.stopped = 1;
    }
    if (s.stopped == 1) {
        channel::playFromStart(ChannelNumber);
        s.stopped = 0;
        if (s.fadeInEnabled == 1) armFadeIn();
    }
}

void endOfSongStep() {
    PlayerState& s = state();
    if (!s.musicActive || s.stopped != 0 || sectionRepeatActive()) return;
    if (channel::queryMode(ChannelNumber) != ModeStopped) return;
    channel::stop(ChannelNumber);
    showPosition(0, s.songLength);
    channel::seek(ChannelNumber, 0);
    s.stopped = 1;
}

}  // namespace orlina
