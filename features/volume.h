// Song volume, mute, and the speakers' volume through the system mixer.
#pragma once

#include <cstdint>

namespace orlina {

int64_t mixerGetVolume();
int64_t mixerSetVolume(int64_t raw);

// The song and FLAC branches of the volume slider; movie mode has its own.
void onSongVolumeSlider();
void onSystemVolumeSlider();
void toggleMute();
void volumeUpKey();
void volumeDownKey();
void systemVolumeFollowUp();

}  // namespace orlina
