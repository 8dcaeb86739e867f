#include "features/cross_fade.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/controls.h"
#include "core/limits.h"
#include "core/player_state.h"
#include "features/fade_levels.h"
#include "features/section_repeat.h"
#include "platform/platform.h"
#include "platform/toolkit.h"
#include "playback/device_numbers.h"
#include "playback/media_channel.h"
#include "ui/display_format.h"

namespace orlina {

namespace {

// The device's volume is perceptual (the amplitude is the level cubed), so the cube root of a
// sine keeps the summed power of the two songs even across the overlap: no dip in the middle.
double overlapGain(int64_t part, int64_t whole) {
    const double fraction = std::clamp(static_cast<double>(part) / static_cast<double>(std::max<int64_t>(whole, 1)),
                                       0.0, 1.0);
    return std::cbrt(std::sin(fraction * std::numbers::pi / 2.0));
}

}  // namespace

bool crossFadeArmed() { return state().crossFadeEnabled == 1 && toolkit().state(AutoNextCheck) == 1; }

bool crossFadeDue(int64_t position) {
    const PlayerState& s = state();
    // A fade-out already under way finishes, and auto-next follows at the end as usual.
    if (!crossFadeArmed() || s.stopped != 0 || s.fadeOutActive == 1 || sectionRepeatActive()) return false;
    const int64_t length = fadeLength(s.songLength);
    const int64_t remaining = roundLength(s.songLength) - position;
    // At the very end the song has played out: the ordinary auto-next takes it from there.
    if (length <= 0 || remaining > length || remaining <= 0) return false;
    return channel::queryMode(ChannelNumber) == ModePlaying;
}

void startCrossFade(int64_t position) {
    PlayerState& s = state();
    s.crossFadeCap = s.fadeInActive == 1 ? takeOverFadeIn() : 100;
    s.crossFadeEnd = roundLength(s.songLength);
    s.crossFadeLength = std::max<int64_t>(s.crossFadeEnd - position, 1);
    s.crossFadeLevel = std::min(fadeTarget(), s.crossFadeCap);  // where the song before stands now
    s.crossFadeActive = 1;
    s.fadeOutActive = 0;
    s.fadeOutLevel = 0;  // the loader starts the new song silent
    // The playing song keeps its device player and becomes channel 2; the new one gets the
    // other alias as channel 1.
    s.channelsSwapped = s.channelsSwapped.load() == 0 ? 1 : 0;
    drawBanner(" XFADE ACTIVE ", FontBanner, White, Green);
}

void crossFadeStep() {
    PlayerState& s = state();
    if (sectionRepeatActive() || channel::queryMode(ChannelNumber) != ModePlaying) {
        endCrossFade();
        return;
    }
    // Channel 2's replies must not stand in the state for channel 1's, which the rest of the
    // player reads.
    const int64_t position = s.currentPosition;
    const int64_t mode = s.channelMode;
    const ChannelMode before = channel::queryMode(OverlapChannel);
    const int64_t beforePosition = channel::queryPosition(OverlapChannel);
    s.currentPosition = position;
    s.channelMode = mode;
    if (before != ModePlaying) {
        endCrossFade();  // played out
        return;
    }
    const int64_t target = std::min(fadeTarget(), s.crossFadeCap);
    const int64_t level = std::llround(target * overlapGain(s.crossFadeEnd - beforePosition, s.crossFadeLength));
    if (level == s.crossFadeLevel) return;
    channel::setVolume(OverlapChannel, level * ChannelScaleFactor);
    s.crossFadeLevel = level;
    drawBanner(" XFADE ACTIVE ", FontBanner, White, Green);
}

void endCrossFade() {
    channel::close(OverlapChannel);
    state().crossFadeActive = 0;
}

int64_t crossFadeInLevel(int64_t volume, int64_t position) {
    return std::llround(volume * overlapGain(position, state().crossFadeLength));
}

void onXFadeCheck(int eventType) {
    if (eventType != EventLeftClick) return;
    state().crossFadeEnabled = toolkit().state(XFadeCheck) != 0;
}

}  // namespace orlina
