// Song volume, mute by button and key, the volume keys, and the speakers' volume.
#include "features/volume.h"

#include <algorithm>
#include <string>

#include "core/controls.h"
#include "core/limits.h"
#include "core/player_state.h"
#include "features/fade_out.h"
#include "platform/platform.h"
#include "playback/device_numbers.h"
#include "playback/flac_mode.h"
#include "settings/settings_file.h"
#include "ui/display_format.h"
#include "ui/skin_images.h"

namespace orlina {

int64_t mixerGetVolume() { return mixer().getVolume(); }

int64_t mixerSetVolume(int64_t raw) { return mixer().setVolume(static_cast<uint32_t>(std::clamp<int64_t>(raw, 0, 65535))); }

void onSongVolumeSlider() {
    PlayerState& s = state();
    if (s.musicActive) {
        int64_t v = toolkit().state(SongVolumeSlider);
        showSongVolume(v);
        s.songVolume = v;
        saveSettings();
        // While muted the slider sets the volume that unmuting returns to; the song stays silent.
        if (s.muted == 0) sendSongVolume(v);
    }
    if (s.flacActive == 1) {
        int64_t v = toolkit().state(SongVolumeSlider);
        showSongVolume(v);
        s.songVolume = v;
        saveSettings();
        soundFacility().setVolume(SoundNumber, flacSoundVolume());
    }
}

// The speakers' volume is the same whatever plays: the slider sets it in every mode.
void onSystemVolumeSlider() {
    PlayerState& s = state();
    s.systemVolume = toolkit().state(SystemVolumeSlider);
    showSystemVolume(s.systemVolume);
    mixerSetVolume(s.systemVolume * MixerUnitsPerPercent);
}

void toggleMute() {
    PlayerState& s = state();
    // The channel step first; the sound step sees the flag the channel step left.
    if (s.musicActive && s.muted == 0) {
        s.songVolume = toolkit().state(SongVolumeSlider);
        showSongVolume(0);
        sendSongVolume(0);
        s.muted = 1;
        toolkit().setImage(MuteButton, skinImage(ImageMuted));
    } else if (s.musicActive && s.muted == 1) {
        showSongVolume(s.songVolume);
        sendSongVolume(s.songVolume);
        s.muted = 0;
        toolkit().setImage(MuteButton, skinImage(ImageNotMuted));
    }
    if (s.flacActive == 1 && s.muted == 0) {
        s.songVolume = toolkit().state(SongVolumeSlider);
        showSongVolume(0);
        soundFacility().setVolume(SoundNumber, 0);
        s.muted = 1;
        toolkit().setImage(MuteButton, skinImage(ImageMuted));
    } else if (s.flacActive == 1 && s.muted == 1) {
        showSongVolume(s.songVolume);
        s.muted = 0;
        soundFacility().setVolume(SoundNumber, flacSoundVolume());
        toolkit().setImage(MuteButton, skinImage(ImageNotMuted));
    }
}

void volumeUpKey() {
    PlayerState& s = state();
    if (!s.musicActive) return;
    s.songVolume = std::min<int64_t>(s.songVolume + 1, 100);
    showSongVolume(s.songVolume);
    if (s.muted == 0) sendSongVolume(s.songVolume);  // muted: the volume to return to
}

void volumeDownKey() {
    PlayerState& s = state();
    if (!s.musicActive) return;
    s.songVolume = std::max<int64_t>(s.songVolume - 1, 1);
    showSongVolume(s.songVolume);
    if (s.muted == 0) sendSongVolume(s.songVolume);  // muted: the volume to return to
}

void systemVolumeFollowUp() {
    PlayerState& s = state();
    // A reading never waits for the sound server, so asking in every pass costs no round trip.
    // It is followed whatever plays: the first reading may arrive after start-up has shown 0.
    s.mixerReading = mixerGetVolume();
    if (s.mixerReading != s.lastSystemVolume) {
        s.systemVolume = mixerGetVolume();
        s.lastSystemVolume = s.systemVolume;
        showSystemVolume(s.systemVolume / MixerUnitsPerPercent);
        clock().sleepMs(1);
    }
}

}  // namespace orlina
