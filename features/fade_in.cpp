/*
 * Raises a song from silence: arming resets the level and starts the timer, each tick steps the
 * level in the player state, and a later pass with any other event ends the fade near the song
 * volume.
 */
#include "features/fade_in.h"

#include "core/controls.h"
#include "core/limits.h"
#include "core/player_state.h"
#include "features/fade_timer.h"
#include "platform/platform.h"
#include "platform/toolkit.h"
#include "playback/device_numbers.h"
#include "playback/media_channel.h"
#include "ui/display_format.h"

namespace orlina {

void armFadeIn() {
    PlayerState& s = state();
    s.fadeLevel = 0;
    s.fadeInActive = 1;
    toolkit().addTimer(MainWindow, FadeTimer, FadeTimerPeriodMs);
}

namespace {

void endFade() {
    toolkit().removeTimer(MainWindow, FadeTimer);
    bannerFadeEnded();
    state().fadeInActive = 0;
}

}  // namespace

void fadeDuty(const ToolkitEvent& event) {
    PlayerState& s = state();
    if (s.fadeInActive != 1) return;
    if (event.code == TimerEvent && event.object == FadeTimer) {
        if (s.songVolume <= 0) {
            endFade();  // nothing to rise to, and no division by zero
            return;
        }
        // The remainder keeps the level below the song volume: at 50 it climbs 5, 10 and on to 45.
        s.fadeLevel = (s.fadeLevel + 5) % s.songVolume;
        // A muted song stays silent while the fade steps on.
        if (s.muted == 0) channel::setVolume(ChannelNumber, s.fadeLevel * ChannelScaleFactor);
        bannerFadeActive();
    } else if (s.fadeLevel > s.songVolume - 6) {
        // At volume 50 a level of 45 exceeds 44, so the first pass without a tick ends the fade.
        endFade();
    }
}

void onFadeInCheck(int eventType) {
    if (eventType != EventLeftClick) return;
    state().fadeInEnabled = toolkit().state(FadeInCheck) != 0;
}

}  // namespace orlina
