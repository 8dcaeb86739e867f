// Song volume, mute by button and key, the volume keys, and the speakers' volume.
#include "features/volume.h"

#include <algorithm>
#include <string>

#include "app/player_state.h"
#include "features/fade_out.h"
#include "playback/movie_mode.h"
#include "platform/platform.h"
#include "settings/settings_file.h"
#include "ui/skin_images.h"

namespace orlina {

void showSongVolume(int64_t n) {
    toolkit().setText(VolumeText, "Volume:" + std::to_string(n));
    toolkit().setState(SongVolumeSlider, n);
}

void showSystemVolume(int64_t n) {
    toolkit().setText(SystemVolumeText, std::to_string(n));
    toolkit().setState(SystemVolumeSlider, n);
}

int64_t mixerGetVolume() { return mixer().getVolume(); }

int64_t mixerSetVolume(int64_t raw) { return mixer().setVolume(static_cast<uint32_t>(std::clamp<int64_t>(raw, 0, 65535))); }

void onSongVolumeSlider() {
    PlayerState& s = state();
    if (s.movieActive == 1) movieSongVolumeSlider();
    if (s.musicActive) {
        int64_t v = toolkit().state(SongVolumeSlider);
        showSongVolume(v);
        s.songVolume = v;
        saveSettings();
        sendSongVolume(v);
    }
    if (s.flacActive == 1) {
        int64_t v = toolkit().state(SongVolumeSlider);
        showSongVolume(v);
        s.songVolume = v;
        saveSettings();
        soundFacility().setVolume(SoundNumber, static_cast<int>(v));
    }
}

void onSystemVolumeSlider() {
    PlayerState& s = state();
    if (!s.musicActive && !s.movieActive) return;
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
        soundFacility().setVolume(SoundNumber, 100);
        s.muted = 0;
        toolkit().setImage(MuteButton, skinImage(ImageNotMuted));
    }
}

void volumeUpKey() {
    PlayerState& s = state();
    if (!s.musicActive) return;
    s.songVolume = std::min<int64_t>(s.songVolume + 1, 100);
    showSongVolume(s.songVolume);
    sendSongVolume(s.songVolume);
}

void volumeDownKey() {
    PlayerState& s = state();
    if (!s.musicActive) return;
    s.songVolume = std::max<int64_t>(s.songVolume - 1, 1);
    showSongVolume(s.songVolume);
    sendSongVolume(s.songVolume);
}

void systemVolumeFollowUp() {
    PlayerState& s = state();
    s.mixerReading = mixerGetVolume();
    if (s.musicActive && s.mixerReading != s.lastSystemVolume) {
        s.systemVolume = mixerGetVolume();
        s.lastSystemVolume = s.systemVolume;
        showSystemVolume(s.systemVolume / MixerUnitsPerPercent);
        clock().sleepMs(1);
    }
}

}  // namespace orlina
