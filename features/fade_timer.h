// The timer that steps the fade-in.
#pragma once

namespace orlina {

// Timers.
constexpr int FadeTimer = 123;
constexpr int FadeTimerPeriodMs = 500;

}  // namespace orlina
