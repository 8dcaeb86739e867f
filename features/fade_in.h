// Fade-in: a new song starts silent and rises in steps of 5 every half second.
#pragma once

#include "platform/toolkit.h"

namespace orlina {

void armFadeIn();
// The fade duty at the top of every pass, with the event the pass fetched.
void fadeDuty(const ToolkitEvent& event);
void onFadeInCheck(int eventType);

}  // namespace orlina
