// How many device pixels the player's windows use for each of its own pixels: 1, or 2 on a
// HiDPI screen. Everything above the platform layer, the settings file included, works in the
// player's own (logical) pixels; only the FLTK toolkit and the movie facility multiply by the
// scale when they talk to the X server, and divide back what they report upward.
//
// Contract: displayScale() decides once, at its first call, and gives the same answer for the
// rest of the run. ORLINA_SCALE=1 or ORLINA_SCALE=2 in the environment decides; any other
// non-empty value is reported once on stderr and ignored. Without it the X server's resolution decides: the
// Xft.dpi resource, else the screen's pixels against its size in millimetres; 144 dpi or more
// gives 2. Without an X display the scale is 1.
#pragma once

#include <string>

namespace orlina {

int displayScale();

// The decision itself. environment is ORLINA_SCALE's value (nullptr when unset), xftDpi the
// Xft.dpi resource (0 when unset or unreadable), screenDpi the screen's resolution from its
// millimetres (0 when unknown). A value of ORLINA_SCALE that is ignored leaves a message for
// the user in `ignored`.
int chooseDisplayScale(const char* environment, double xftDpi, double screenDpi, std::string& ignored);

// Logical pixels to device pixels and back; a device value between two logical pixels rounds
// towards minus infinity, so that a window one device pixel off the left edge is off it.
inline int toDevice(int logical) { return logical * displayScale(); }
inline int toLogical(int device) {
    const int scale = displayScale();
    return device >= 0 ? device / scale : -((-device + scale - 1) / scale);
}

}  // namespace orlina
