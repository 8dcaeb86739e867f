/*
 * Starts, steps and steers one sound, and keeps the shared player state, sliders, banner and file
 * line in step with it. Starts from the command line, the dialog and the playlist all go through
 * startFlacSound, which loads whatever state().currentFile names, so that field is set first and
 * the length is read only after the load. flacFollowOn differs: its sound already runs, so it only
 * brings the state up to it. The tick and the control enabling do nothing unless flacActive is 1;
 * the button handlers act without that check.
 */
#include "playback/flac_mode.h"

#include <algorithm>

#include "core/controls.h"
#include "core/limits.h"
#include "core/player_state.h"
#include "platform/platform.h"
#include "playback/device_numbers.h"
#include "playback/media_channel.h"
#include "playback/replay_gain.h"
#include "playlist/playlist.h"
#include "ui/display_format.h"

namespace orlina {

namespace {

int64_t soundsStarted = 0;

// Needs the new sound in place, since it asks the sound for its length. The A-B range of the song
// before is reset to the whole song, and slider and bar get the same maximum.
void takeSoundLength() {
    PlayerState& s = state();
    s.songLength = static_cast<double>(soundFacility().length(SoundNumber));
    s.repeatA = 0;
    s.repeatB = roundLength(s.songLength);
    toolkit().setMaximum(PositionSlider, roundLength(s.songLength));
    toolkit().setMaximum(PositionBar, roundLength(s.songLength));
}

}  // namespace

// A song volume of 130 gives 100 and one of -5 gives 0. Muting leaves songVolume itself alone, so
// the old level is still there afterwards.
int flacSoundVolume() {
    const PlayerState& s = state();
    return s.muted == 1 ? 0 : static_cast<int>(std::clamp<int64_t>(s.songVolume, 0, 100));
}

void startFlacSound() {
    // Counted before the load, so a file that fails to decode counts as a start too.
    ++soundsStarted;
    // A file that does not decode leaves the sound held before, which then starts again.
    soundFacility().load(SoundNumber, state().currentFile);
    applyFlacGain(state().currentFile);
    // A loaded sound is at full volume: it starts at the song volume, or silent while muted.
    soundFacility().setVolume(SoundNumber, flacSoundVolume());
    soundFacility().play(SoundNumber);
}

void flacCommandLineStart(const std::string& path) {
    PlayerState& s = state();
    s.flacActive = 1;
    s.currentFile = path;
    startFlacSound();
    s.songLength = static_cast<double>(soundFacility().length(SoundNumber));
    showPosition(0, s.songLength);
}

void flacDialogLoad() {
    PlayerState& s = state();
    // Stopped before the sound starts, so that the channel's song does not play on under it.
    channel::stop(ChannelNumber);
    s.musicActive = 0;
    s.flacActive = 1;
    startFlacSound();
    // Without a song before, the window shows 100: it shows the volume the file now plays at.
    if (s.muted == 0) showSongVolume(s.songVolume);
    showFileLine(s.currentFile);
    takeSoundLength();
}

void endFlacMode() {
    PlayerState& s = state();
    if (s.flacActive != 1) return;
    s.flacActive = 0;
    // Dropped before the stop, so nothing is queued any more when the sound ends.
    soundFacility().dropNext(SoundNumber);
    soundFacility().stop(SoundNumber);
}

void flacPlaylistStep(FlacStep step) {
    PlayerState& s = state();
    buildPlaylist(s.currentFile);
    locateCurrentEntry(s.currentFile);
    if (step == FlacStep::Next) {
        nextEntry();
    } else if (step == FlacStep::Previous) {
        previousEntry();
    } else {
        // An index outside the slots gives an empty name instead of a read past the entries.
        s.currentFile = s.selectedIndex >= 0 && s.selectedIndex < PlaylistSlots ? s.entries[s.selectedIndex] : "";
    }
    startFlacSound();
    showFileLine(s.currentFile);
    if (step == FlacStep::ListClick) highlightEntry(s.selectedIndex);
    takeSoundLength();
}

void flacFollowOn(const std::string& name) {
    PlayerState& s = state();
    // Counted here because startFlacSound is not called: its load and play would restart a sound
    // already being heard.
    ++soundsStarted;
    buildPlaylist(s.currentFile);
    locateCurrentEntry(s.currentFile);
    nextEntry();
    // The folder may have changed since the file was queued: the file heard is the one shown.
    s.currentFile = name;
    showFileLine(s.currentFile);
    takeSoundLength();
    followFlacGain(s.currentFile);
}

int64_t flacSoundsStarted() { return soundsStarted; }

void flacControlEnabling() {
    if (state().flacActive != 1) return;
    for (int c : {PlayButton, SongVolumeSlider, PositionSlider, StopButton, ForwardButton, MuteButton, RewindButton,
                  PauseButton, SystemVolumeSlider, RepeatCheck, NextButton})
        toolkit().setEnabled(c, true);
    // Nothing here changes speed or plays an A-B section, and rewind and forward move by a fixed
    // 500 ms, so these controls are greyed out.
    for (int c : {SpeedSpin, SpeedSlider, ABActiveCheck, RepeatASpin, RepeatBSpin, StepSpin})
        toolkit().setEnabled(c, false);
}

void flacPositionTick() {
    if (state().flacActive != 1) return;
    int64_t p = soundFacility().position(SoundNumber, SoundUnit::Frames);
    // An unchanged position is not shown again.
    if (p != toolkit().state(PositionSlider)) showPosition(p, state().songLength);
}

void flacPositionSlider() {
    // The slider counts in frames, as flacPositionTick does, so its value goes to the sound
    // unconverted.
    int64_t p = toolkit().state(PositionSlider);
    showPosition(p, state().songLength);
    soundFacility().setPosition(SoundNumber, p, SoundUnit::Frames);
}

void flacPlayButton() {
    soundFacility().play(SoundNumber);
    // With both flags cleared, the next press of Pause pauses instead of resuming.
    state().paused = 0;
    state().stopped = 0;
    bannerPlay();
}

void flacPauseButton() {
    PlayerState& s = state();
    if (s.paused == 0 && s.stopped == 0) {
        bannerPaused();
        s.paused = 1;
        soundFacility().pause(SoundNumber);
    } else {
        bannerResumed();
        soundFacility().resume(SoundNumber);
        s.paused = 0;
    }
}

void flacStopButton() {
    soundFacility().stop(SoundNumber);
    state().stopped = 1;
    bannerStopped();
}

void flacRewindButton() {
    int64_t ms = soundFacility().position(SoundNumber, SoundUnit::Milliseconds) - 500;
    // Held at 1 ms or later: from 300 ms the step would reach -200 and becomes 1, while 2000
    // becomes 1500.
    soundFacility().setPosition(SoundNumber, std::max<int64_t>(ms, 1), SoundUnit::Milliseconds);
}

void flacForwardButton() {
    int64_t ms = soundFacility().position(SoundNumber, SoundUnit::Milliseconds) + 500;
    // No upper limit is applied here, so near the end the target can lie past the song's length.
    soundFacility().setPosition(SoundNumber, ms, SoundUnit::Milliseconds);
}

}  // namespace orlina
