// FLAC mode: FLAC files decoded into memory and played as sound 1.
#pragma once

#include <string>

namespace orlina {

// The volume (0..100) a FLAC sound plays at: the song volume, or 0 while muted.
int flacSoundVolume();

void startFlacSound();
void flacCommandLineStart(const std::string& path);
void flacDialogLoad();
// Leaves FLAC mode without loading anything else. The sound stops with it, and a file queued to
// follow it is dropped: out of FLAC mode the transport controls no longer reach the sound, so
// nothing may go on playing that the listener cannot stop.
void endFlacMode();
enum class FlacStep { Next, Previous, ListClick };
void flacPlaylistStep(FlacStep step);

// The sound has played on into the queued next file `name` (auto-next without a gap): the
// playlist, the file line and the length follow, as a Next would leave them.
void flacFollowOn(const std::string& name);
// How many sounds FLAC mode has started or followed on into: a file queued belongs to one.
int64_t flacSoundsStarted();

void flacControlEnabling();
void flacPositionTick();

void flacPositionSlider();
void flacPlayButton();
void flacPauseButton();
void flacStopButton();
void flacRewindButton();
void flacForwardButton();

}  // namespace orlina
