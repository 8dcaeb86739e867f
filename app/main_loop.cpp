#include "app/main_loop.h"

#include "app/control_handlers.h"
#include "app/file_drop.h"
#include "app/media_controls.h"
#include "app/next_song.h"
#include "app/options_menu.h"
#include "app/player.h"
#include "app/song_notification.h"
#include "app/track_loader.h"
#include "core/controls.h"
#include "core/player_state.h"
#include "features/fade_in.h"
#include "features/fade_out.h"
#include "features/section_repeat.h"
#include "features/volume.h"
#include "platform/platform.h"
#include "platform/toolkit.h"
#include "playback/device_numbers.h"
#include "playback/flac_mode.h"
#include "playback/media_channel.h"
#include "playback/movie_mode.h"
#include "playback/replay_gain.h"
#include "settings/settings_file.h"
#include "ui/display_format.h"
#include "ui/placement.h"

namespace orlina {

namespace {

// The transport controls that need a song, in the order they are switched.
constexpr int SongControls[] = {PlayButton,         SongVolumeSlider, PositionSlider, StopButton, ForwardButton,
                                MuteButton,         RewindButton,     PauseButton,    SystemVolumeSlider,
                                RepeatCheck,        NextButton,       SpeedSpin,      SpeedSlider,
                                ABActiveCheck};

// The A-B and step spins: a song has them, FLAC mode disables them.
constexpr int SectionSpins[] = {RepeatASpin, RepeatBSpin, StepSpin};

void enableControlsByMode() {
    PlayerState& s = state();
    if (!s.musicActive && !s.movieActive && !s.flacActive && !s.loadFailed) {
        toolkit().setText(InfoText, NoSongNotice);
        for (int c : SongControls) toolkit().setEnabled(c, false);
    } else if (s.musicActive == 1 && s.controlsEnabled == 0) {
        for (int c : SongControls) toolkit().setEnabled(c, true);
        for (int c : SectionSpins) toolkit().setEnabled(c, true);
        s.controlsEnabled = 1;
    }
    showMovieNotice();
    flacControlEnabling();
    if (s.flacActive == 1 || s.movieActive != 0) {
        // FLAC and movie mode disable some of a song's controls and have no A-B repeat: the next
        // song enables its controls again, and starts with the repeat off, as its box shows.
        s.controlsEnabled = 0;
        endSectionRepeat();
    }
}

void watchWindowPosition() {
    PlayerState& s = state();
    s.windowX = toolkit().windowX(MainWindow);
    s.windowY = toolkit().windowY(MainWindow);
    if (s.windowX != s.savedX || s.windowY != s.savedY) {
        s.savedX = s.windowX;
        s.savedY = s.windowY;
        saveSettings();
        clampWindow();
    }
}

void idlePass() {
    PlayerState& s = state();
    if (s.movieActive && s.movieLength > 0) showMoviePositionTick();
    if (s.musicActive && s.songLength > 0.0) {
        int64_t p = channel::queryPosition(ChannelNumber);
        if (toolkit().state(PositionSlider) != p) showPosition(p, s.songLength);
    }
    flacPositionTick();
    fitMovieToWindow();
}

// Whether anything goes on that the loop must look at in its own time: a song, FLAC file or
// movie playing, a fade, the centring, the A-B worker, a media key held, a song's notice waiting
// for its tags. Everything else that can
// give a duty work (window events, timers, the keys' presses, the media controls, a newer
// instance, the mixer, a song's end, the tags read) wakes the toolkit's wait.
bool somethingMoves() {
    const PlayerState& s = state();
    if (s.musicActive && mediaDevice().sounding()) return true;
    if (s.flacActive && soundFacility().sounding(SoundNumber)) return true;
    if (s.movieActive && movieFacility().status(MovieNumber) > 0) return true;
    if (s.fadeInActive || s.fadeOutActive || s.crossFadeActive || s.centerEnabled == 1) return true;
    return sectionWorkerAlive() || songNotificationWaiting() || keyState().needsPolling();
}

// Passes in a row that found nothing moving. The first still pass is not waited after: what
// stopped moving just before it (a song's last sound) is taken up by the duties of one more pass.
int stillPasses = 0;

// Ends a pass: a pass without an event waits 100 ms before the next, every pass 1 ms, so that
// the duties keep their pace while something moves. When nothing does, the loop sleeps in the
// toolkit's wait until something happens.
void endPass(bool idled) {
    stillPasses = idled && !somethingMoves() ? stillPasses + 1 : 0;
    // A wake that no source announces would still be seen this long after: a safety net only.
    constexpr int StillWaitLimitMs = 30000;
    if (stillPasses >= 2 && toolkit().waitForEvent(StillWaitLimitMs)) return;
    // One sleep of both wakes the process once instead of twice.
    clock().sleepMs(idled ? 101 : 1);
}

}  // namespace

bool runPass() {
    PlayerState& s = state();
    ToolkitEvent event = toolkit().pollEvent();
    bool idled = false;
    s.eventCode = event.code;
    fadeDuty(event);
    if (s.centerEnabled == 1) centerWindow();
    enableControlsByMode();
    systemVolumeFollowUp();
    watchWindowPosition();
    pollMediaKeys();
    mediaControlsDuty();
    songNotificationDuty();
    replayGainStep();
    nextSongStep();
    autoNextStep();
    repeatStep();
    abCheck();
    endOfSongStep();
    if (fadeOutDuty() == FadeOutcome::StartNextSong) loadTrack(LoadSite::CrossFade);
    if (s.eventCode == CloseEvent) {
        s.quitRequested = 1;
    } else if (s.eventCode == ControlEvent) {
        dispatchControlEvent(event.object, event.type);
    } else if (s.eventCode == DropEvent) {
        openDroppedFiles(toolkit().droppedText());
    } else if (s.eventCode == WindowRightClickEvent) {
        if (event.object == MainWindow) openOptionsMenu();
    } else if (s.eventCode == 0) {
        idlePass();
        idled = true;
    }
    // The saves of this pass reach the file once, with the values they left.
    writePendingSettings();
    endPass(idled);
    return s.quitRequested != 1;
}

}  // namespace orlina
