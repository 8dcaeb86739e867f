// Fade-out: a song on the media channel falls to silence over its last seconds. The duty of this
// file also runs the cross-fade (features/cross_fade.h), since both set channel 1's volume.
#pragma once

#include <cstdint>

namespace orlina {

// True while a fade-out or a cross-fade decides channel 1's volume.
bool channelOneFading();
// The level (0..100) of channel 1 at `position` (ms) for the song volume `volume`, under the
// fades that run.
int64_t fadedLevel(int64_t volume, int64_t position);

// What the caller has to do after a pass of the fades: when a cross-fade has just begun, the next
// song must start now (silent, on channel 1) through the track loader.
enum class FadeOutcome { Nothing, StartNextSong };

// Every pass, after the end-of-song step, so that a song restarted or replaced in this pass is
// seen at once: begins, steps and ends the fade-out and the cross-fade.
FadeOutcome fadeOutDuty();
// Sends a song volume (0..100) to channel 1 as the running fades let it through: the slider,
// the mute toggle and the volume keys set the fade's target rather than the channel's level.
void sendSongVolume(int64_t volume);
// A new song replaces whatever the fades were doing; a song fading out on channel 2 stops.
void endFades();

void onFadeOutCheck(int eventType);

}  // namespace orlina
