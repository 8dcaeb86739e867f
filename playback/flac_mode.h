// FLAC mode: FLAC files decoded into memory and played as sound 1.
#pragma once

#include <string>

namespace orlina {

// True when the last four characters of a path, lower-cased, are "flac".
bool isFlacPath(const std::string& path);

void startFlacSound();
void flacCommandLineStart(const std::string& path);
void flacDialogLoad();
enum class FlacStep { Next, Previous, ListClick };
void flacPlaylistStep(FlacStep step);

void flacControlEnabling();
void flacPositionTick();

void flacPositionSlider();
void flacPlayButton();
void flacPauseButton();
void flacStopButton();
void flacRewindButton();
void flacForwardButton();

}  // namespace orlina
