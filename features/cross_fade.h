// Cross-fade: with auto-next on, the next song starts while the current one fades out, and the
// two overlap for the fade's length.
//
// The handover: when the current song enters its last seconds it moves to channel 2 (the two
// channels trade aliases, see playback/media_channel.cpp), and the track loader starts the next
// song silent on channel 1 as auto-next would. Both keep playing; neither is reopened, sought or
// paused, so the listener hears no gap, jump or click. The song before is closed once it has
// played out. Everything else in the player goes on addressing channel 1, which is the new song
// from the first moment of the overlap.
#pragma once

#include <cstdint>

namespace orlina {

constexpr int64_t OverlapChannel = 2;

// The box is checked and auto-next is on.
bool crossFadeArmed();
// True when the song on channel 1, at `position`, should hand over to the next one now.
bool crossFadeDue(int64_t position);
// Hands the song at `position` over to channel 2; the caller then starts the next song on
// channel 1 through the track loader.
void startCrossFade(int64_t position);
// One pass of the overlap for the song on channel 2; ends the overlap when it has played out,
// or when the new song no longer plays (paused, stopped) or A-B repeat begins.
void crossFadeStep();
void endCrossFade();
// The rising level (0..100) of the new song on channel 1 at `position` for the song volume
// `volume`.
int64_t crossFadeInLevel(int64_t volume, int64_t position);

void onXFadeCheck(int eventType);

}  // namespace orlina
