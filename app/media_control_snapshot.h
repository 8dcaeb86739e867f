// The player as the desktop's media controls show it, read from the state, the controls and
// the back-end that plays.
#pragma once

#include <cstdint>

#include "platform/media_control_bus.h"

namespace orlina {

enum class PlayingBackEnd { Nothing, Music, Flac, Movie };

// The back-end whose song or movie the controls describe. FLAC mode may outlast a movie
// loaded after it; the controls then describe the FLAC sound, as the song controls do.
PlayingBackEnd playingBackEnd();

// Asks the back-end: a song's mode comes from the media channel itself, since `paused` stays
// set after a track key or auto-next started the next song.
PlaybackStatus playbackStatus();

MediaControlSnapshot mediaControlSnapshot();

// Positions of the PositionSlider (ms, sample frames or movie frames) from microseconds.
int64_t sliderPositionFromMicros(int64_t micros);

}  // namespace orlina
