// What the fade-out and the cross-fade share: how long they last, the volume they work from, and
// the hand-over from a fade-in that is still rising.
#pragma once

#include <cstdint>

namespace orlina {

// The fades last the song's last five seconds, or its second half when it is shorter than ten.
constexpr int64_t FadeOutMs = 5000;
int64_t fadeLength(double songLength);

// The song volume the fades work from: the slider's, or 0 while muted.
int64_t fadeTarget();
// Ends a fade-in that is still rising and gives the level it reached: a fade that takes over
// starts from there, so that the song never grows louder in its last seconds.
int64_t takeOverFadeIn();

}  // namespace orlina
