#include "features/fade_out.h"

#include <algorithm>

#include "core/controls.h"
#include "core/limits.h"
#include "core/player_state.h"
#include "features/cross_fade.h"
#include "features/fade_levels.h"
#include "features/section_repeat.h"
#include "platform/platform.h"
#include "platform/toolkit.h"
#include "playback/device_numbers.h"
#include "playback/media_channel.h"
#include "ui/display_format.h"

namespace orlina {

namespace {

int64_t remainingMs(int64_t position) { return roundLength(state().songLength) - position; }

bool inLastSeconds(int64_t position) {
    const int64_t length = fadeLength(state().songLength);
    return length > 0 && remainingMs(position) <= length && !sectionRepeatActive();
}

// The fade-out begins when the song enters its last seconds with the box checked, and ends when
// the song leaves them again (a seek back, a restart from the beginning). Unchecking the box lets
// a running fade go on, as the fade-in does.
void followLastSeconds(int64_t position) {
    PlayerState& s = state();
    const bool inside = inLastSeconds(position);
    if (s.fadeOutActive == 1 && !inside) {
        s.fadeOutActive = 0;
    } else if (s.fadeOutActive == 0 && inside && s.fadeOutEnabled == 1) {
        s.fadeOutCap = s.fadeInActive == 1 ? takeOverFadeIn() : 100;
        s.fadeOutActive = 1;
    }
}

void drawFadeBanner() {
    drawBanner(state().fadeOutActive == 1 ? " FADEOUT ACTIVE " : " XFADE ACTIVE ", FontBanner, White, Green);
}

}  // namespace

bool channelOneFading() { return state().fadeOutActive == 1 || state().crossFadeActive == 1; }

int64_t fadedLevel(int64_t volume, int64_t position) {
    const PlayerState& s = state();
    int64_t level = std::clamp<int64_t>(volume, 0, 100);
    if (s.crossFadeActive == 1) level = std::min(level, crossFadeInLevel(level, position));
    const int64_t length = fadeLength(s.songLength);
    if (s.fadeOutActive == 1 && length > 0) {
        // Falls evenly in song-volume units, as the fade-in rises.
        const int64_t remaining = std::clamp<int64_t>(remainingMs(position), 0, length);
        level = std::min(level, std::min(level, s.fadeOutCap) * remaining / length);
    }
    return level;
}

FadeOutcome fadeOutDuty() {
    PlayerState& s = state();
    if (!s.musicActive) {
        // The song left the channel for a FLAC sound or a movie: nothing to fade or to restore.
        if (s.crossFadeActive == 1) endCrossFade();
        s.fadeOutActive = 0;
        return FadeOutcome::Nothing;
    }
    const bool wasFading = channelOneFading();
    if (!wasFading && s.fadeOutEnabled == 0 && !crossFadeArmed()) return FadeOutcome::Nothing;
    if (!wasFading) s.fadeOutLevel = -1;  // nothing sent yet: the first level always goes out

    const int64_t position = channel::queryPosition(ChannelNumber);
    if (s.crossFadeActive == 1) {
        crossFadeStep();
    } else if (crossFadeDue(position)) {
        startCrossFade(position);
        return FadeOutcome::StartNextSong;
    }
    followLastSeconds(position);

    if (channelOneFading()) {
        const int64_t level = fadedLevel(fadeTarget(), position);
        if (level != s.fadeOutLevel) {
            channel::setVolume(ChannelNumber, level * ChannelScaleFactor);
            s.fadeOutLevel = level;
            drawFadeBanner();
        }
    } else if (wasFading) {
        // Out of the fades again: back to the song volume, unless a fade-in now owns the channel
        // (the repeat step restarted the song with the fade-in on) or the rise already got there.
        if (s.fadeInActive == 0 && s.fadeOutLevel != fadeTarget())
            channel::setVolume(ChannelNumber, fadeTarget() * ChannelScaleFactor);
        bannerFadeEnded();
    }
    return FadeOutcome::Nothing;
}

void sendSongVolume(int64_t volume) {
    PlayerState& s = state();
    if (!channelOneFading()) {
        channel::setVolume(ChannelNumber, volume * ChannelScaleFactor);
        return;
    }
    // The position is this pass's: the duty asked for it before the event was handled, and may
    // have sent this very level already (a slider has its new state before its event comes).
    const int64_t level = fadedLevel(volume, s.currentPosition);
    if (level != s.fadeOutLevel) {
        channel::setVolume(ChannelNumber, level * ChannelScaleFactor);
        s.fadeOutLevel = level;
    }
    if (s.crossFadeActive == 1 && volume == 0) {
        // Mute silences the song before too; it rises with the target again in the next pass.
        channel::setVolume(OverlapChannel, 0);
        s.crossFadeLevel = 0;
    }
}

void endFades() {
    PlayerState& s = state();
    const bool wasFading = channelOneFading();
    if (s.crossFadeActive == 1) endCrossFade();
    s.fadeOutActive = 0;
    if (wasFading) bannerFadeEnded();
}

void onFadeOutCheck(int eventType) {
    if (eventType != EventLeftClick) return;
    state().fadeOutEnabled = toolkit().state(FadeOutCheck) != 0;
}

}  // namespace orlina
