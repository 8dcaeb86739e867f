// The one sequence that opens a song on the media channel and starts it, with the variants of the
// places that start songs, and the three steps of the main loop that notice a song's end.
#pragma once

#include <string>

#include "core/controls.h"

namespace orlina {

// CrossFade is auto-next's start of the next song while the song before fades out on channel 2:
// the new song starts silent and the cross-fade raises it.
enum class LoadSite { CommandLine, PreviousKey, NextKey, AutoNext, Skip, NextButton, PreviousButton, ListClick, CrossFade };

// Runs the site's playlist step (when it has one) and starts the song that step chose.
void loadTrack(LoadSite site);
void skipUnplayable();

void autoNextStep();
void repeatStep();
void endOfSongStep();

}  // namespace orlina
