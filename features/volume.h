// Song volume, mute, and the speakers' volume through the system mixer.
#pragma once

#include <cstdint>

namespace orlina {

void showSongVolume(int64_t n);
void showSystemVolume(int64_t n);
int64_t mixerGetVolume();
int64_t mixerSetVolume(int64_t raw);

// The volume (0..100) a FLAC sound plays at: the song volume, or 0 while muted.
int flacSoundVolume();

void onSongVolumeSlider();
void onSystemVolumeSlider();
void toggleMute();
void volumeUpKey();
void volumeDownKey();
void systemVolumeFollowUp();

}  // namespace orlina
