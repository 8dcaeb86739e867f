/*
 * Turns control events and media-key presses into calls on whichever playback mode is active:
 * song, FLAC or movie. In each pass of the main loop pollMediaKeys runs before
 * dispatchControlEvent, so a clicked control meets the state the keys have left. The transport
 * handlers test the mode flags in PlayerState and drive the song channel themselves, but hand FLAC
 * and movie work to those modes' own functions. The stopped and paused flags link the play, pause
 * and stop handlers, so a change to one of them affects the other two.
 */
#include "app/control_handlers.h"

#include "app/load_dialog.h"
#include "app/track_loader.h"
#include "core/controls.h"
#include "core/player_state.h"
#include "features/cross_fade.h"
#include "features/fade_in.h"
#include "features/fade_out.h"
#include "features/section_repeat.h"
#include "features/volume.h"
#include "platform/key_state.h"
#include "platform/platform.h"
#include "platform/toolkit.h"
#include "playback/device_numbers.h"
#include "playback/flac_mode.h"
#include "playback/media_channel.h"
#include "playback/movie_mode.h"
#include "playlist/playlist.h"
#include "settings/settings_file.h"
#include "ui/about_box.h"
#include "ui/display_format.h"
#include "ui/placement.h"

namespace orlina {

namespace {

// The three mode tests read the state afresh at each call, so a later test in a handler sees a
// mode change made by an earlier step.
bool music() { return state().musicActive != 0; }
bool flac() { return state().flacActive == 1; }
bool movie() { return state().movieActive != 0; }

void onPositionSlider() {
    PlayerState& s = state();
    // Without a known length there is no scale to seek on, so the slider is ignored for such a
    // song.
    if (music() && s.songLength > 0.0) {
        int64_t p = toolkit().state(PositionSlider);
        showPosition(p, s.songLength);
        channel::seek(ChannelNumber, p);
        channel::play(ChannelNumber);
    }
    if (flac()) flacPositionSlider();
    if (movie()) moviePositionSlider();
}

// The volume slider sets the movie's sound in movie mode; the song and FLAC branches are the
// volume feature's.
void onVolumeSlider() {
    if (movie()) movieSongVolumeSlider();
    onSongVolumeSlider();
}

// For a song, the stopped flag picks the way in: after a stop it plays from the start and the flag
// is cleared, otherwise play goes on from where the channel stands and the pause flag is cleared.
void onPlayButton() {
    PlayerState& s = state();
    if (music()) {
        if (s.stopped == 0) {
            channel::play(ChannelNumber);
            s.paused = 0;
        } else {
            channel::playFromStart(ChannelNumber);
            s.stopped = 0;
        }
        bannerPlay();
    }
    if (flac()) flacPlayButton();
    if (movie()) moviePlayButton();
}

// The paused flag, not the device, decides whether a click pauses or resumes a song, so whatever
// pauses or resumes it elsewhere has to keep the flag right.
void onPauseButton() {
    PlayerState& s = state();
    if (music()) {
        if (s.paused == 0) {
            channel::pause(ChannelNumber);
            bannerPaused();
            s.paused = 1;
        } else {
            bannerResumed();
            channel::play(ChannelNumber);
            s.paused = 0;
        }
    }
    if (flac()) flacPauseButton();
    if (movie()) moviePauseButton();
}

void onStopButton() {
    PlayerState& s = state();
    // The stopped test makes a second click on Stop do nothing for a song.
    if (music() && s.stopped == 0) {
        holdSections();  // a section on its way would start the song again
        channel::stop(ChannelNumber);
        showPosition(0, s.songLength);
        s.stopped = 1;
        bannerStopped();
    }
    if (flac()) flacStopButton();
}

// The offset is in milliseconds and counts from the slider: at 12000, Rewind's -5000 seeks the
// song to 7000. FLAC mode uses only the sign, to choose between its own rewind and forward steps.
void onWindButton(int64_t deltaMs) {
    PlayerState& s = state();
    if (music() && !flac()) {
        int64_t p = toolkit().state(PositionSlider);
        showPosition(p, s.songLength);
        channel::seek(ChannelNumber, p + deltaMs);
        channel::play(ChannelNumber);
    }
    if (flac()) {
        if (deltaMs < 0) flacRewindButton();
        else flacForwardButton();
    }
}

void onTrackButton(LoadSite site, FlacStep flacStep) {
    if (music()) loadTrack(site);
    if (flac()) flacPlaylistStep(flacStep);
}

// Auto-next and repeat exclude each other, so ticking one box clears the other. The setting is
// read from the box after the click and then saved.
void onAutoNextCheck() {
    if (toolkit().state(RepeatCheck) == 1) toolkit().setState(RepeatCheck, 0);
    state().autoNext = toolkit().state(AutoNextCheck) == 1 ? 1 : 0;
    saveSettings();
}

void onRepeatCheck() {
    if (toolkit().state(AutoNextCheck) == 1) toolkit().setState(AutoNextCheck, 0);
}

void onRepeatButton() { toolkit().setState(RepeatCheck, toolkit().state(RepeatCheck) == 1 ? 0 : 1); }

// The box is read once before it is flipped, so that the box and the autoNext flag both get the
// opposite of the same old value.
void onAutoNextButton() {
    bool wasChecked = toolkit().state(AutoNextCheck) == 1;
    toolkit().setState(AutoNextCheck, wasChecked ? 0 : 1);
    state().autoNext = wasChecked ? 0 : 1;
    saveSettings();
}

void onPlaylistList() {
    PlayerState& s = state();
    int64_t row = toolkit().state(PlaylistList);
    // A negative row means no entry is selected; selectedIndex then keeps its value and nothing is
    // loaded.
    if (row < 0) return;
    // List rows count from 0 and playlist entries from 1, so row 3 becomes entry 4. It is set
    // before the calls below, which load by list click.
    s.selectedIndex = row + 1;
    if (flac()) flacPlaylistStep(FlacStep::ListClick);
    // With a single entry in the playlist, a click on it does not load the song again.
    if (music() && s.playlistCount > 1) loadTrack(LoadSite::ListClick);
}

}  // namespace

// Type 0 stands for a left click, a check box click, a list change and a slider move alike. Spin
// steps arrive as 1 and -1, and 1 is also a right click, so the spin handlers that need the
// direction get the raw type instead of the left-click test.
void dispatchControlEvent(int control, int eventType) {
    const bool leftClick = eventType == EventLeftClick;
    switch (control) {
        case PositionSlider: onPositionSlider(); break;
        case SongVolumeSlider: onVolumeSlider(); break;
        case SystemVolumeSlider: onSystemVolumeSlider(); break;
        case PlayButton: if (leftClick) onPlayButton(); break;
        case PauseButton: if (leftClick) onPauseButton(); break;
        case StopButton: if (leftClick) onStopButton(); break;
        case RewindButton: if (leftClick) onWindButton(-5000); break;
        case ForwardButton: if (leftClick) onWindButton(5000); break;
        // Takes every click type, because a click other than the left one leaves FLAC mode without
        // opening the dialog.
        case LoadMusicButton: loadMusicButton(eventType); break;
        case MuteButton: if (leftClick) toggleMute(); break;
        case NextButton: if (leftClick) onTrackButton(LoadSite::NextButton, FlacStep::Next); break;
        case PreviousButton: if (leftClick) onTrackButton(LoadSite::PreviousButton, FlacStep::Previous); break;
        case AutoNextCheck: if (leftClick) onAutoNextCheck(); break;
        case AboutButton: if (leftClick) runAboutBox(); break;
        case RepeatCheck: if (leftClick) onRepeatCheck(); break;
        case ModeButton: switchViewMode(); break;
        case RepeatASpin: onRepeatASpin(eventType); break;
        case RepeatBSpin: onRepeatBSpin(eventType); break;
        case SpeedSpin: onSpeedSpin(); break;
        case SpeedSlider: onSpeedSlider(); break;
        case ABActiveCheck: onABActiveCheck(); break;
        case StepSpin: onStepSpin(eventType); break;
        case OnTopButton: if (leftClick) toggleOnTop(); break;
        case RepeatButton: if (leftClick) onRepeatButton(); break;
        case AutoNextButton: if (leftClick) onAutoNextButton(); break;
        case LoadMovieButton: if (leftClick) loadMovie(); break;
        case PlaylistList: if (leftClick) onPlaylistList(); break;
        case ShuffleCheck: onShuffleCheck(); break;
        // The main loop reads this flag in every pass and centres the window for as long as it is
        // 1.
        case CenterCheck: state().centerEnabled = toolkit().state(CenterCheck) == 1; break;
        case FadeInCheck: onFadeInCheck(eventType); break;
        case FadeOutCheck: onFadeOutCheck(eventType); break;
        case XFadeCheck: onXFadeCheck(eventType); break;
        case Screen1Button: if (leftClick) onScreen1Button(); break;
        case Screen2Button: if (leftClick) onScreen2Button(); break;
        default: break;  // frames, texts, the badge and the bar
    }
}

// Unlike the on-screen track buttons, the track keys act only on a song and do not step the
// playlist in FLAC mode.
void previousTrackKey() {
    if (music()) loadTrack(LoadSite::PreviousKey);
}

void nextTrackKey() {
    if (music()) loadTrack(LoadSite::NextKey);
}

void pollMediaKeys() {
    if (keyState().pressed(VkVolumeMute)) toggleMute();
    // Every press of a track key steps once, however many came since the last pass. A press that
    // a desktop's media-key daemon has taken reaches the player as the daemon's call of the media
    // controls instead, and is not counted here.
    for (int n = keyState().unclaimedPresses(VkMediaPrevTrack); n > 0; --n) {
        // The wait comes before each step and holds the main loop: three presses add 300 ms to the
        // pass.
        clock().sleepMs(100);
        previousTrackKey();
    }
    for (int n = keyState().unclaimedPresses(VkMediaNextTrack); n > 0; --n) {
        clock().sleepMs(100);
        nextTrackKey();
    }
    if (keyState().pressed(VkVolumeUp)) volumeUpKey();
    if (keyState().pressed(VkVolumeDown)) volumeDownKey();
}

}  // namespace orlina
