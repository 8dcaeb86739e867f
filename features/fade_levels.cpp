#include "features/fade_levels.h"

#include <algorithm>

#include "core/controls.h"
#include "core/player_state.h"
#include "features/fade_timer.h"
#include "platform/platform.h"
#include "platform/toolkit.h"
#include "ui/display_format.h"

namespace orlina {

int64_t fadeLength(double songLength) {
    return std::min<int64_t>(FadeOutMs, roundLength(songLength) / 2);
}

int64_t fadeTarget() {
    // While muted the slider shows the volume to return to, and the fades work towards silence.
    if (state().muted == 1) return 0;
    return std::clamp<int64_t>(toolkit().state(SongVolumeSlider), 0, 100);
}

int64_t takeOverFadeIn() {
    PlayerState& s = state();
    toolkit().removeTimer(MainWindow, FadeTimer);
    s.fadeInActive = 0;
    return std::max<int64_t>(s.fadeLevel, 0);
}

}  // namespace orlina
