// What the toolkit tests need around the real toolkit: a second X connection to look at the
// windows as the X server has them, xdotool for the user's hands, and event collection.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/toolkit.h"

typedef struct _XDisplay Display;

namespace orlina {

inline bool operator==(const ToolkitEvent& a, const ToolkitEvent& b) {
    return a.code == b.code && a.object == b.object && a.type == b.type;
}

inline void PrintTo(const ToolkitEvent& e, std::ostream* os) {
    *os << "{" << e.code << ", " << e.object << ", " << e.type << "}";
}

namespace testing {

// Fails with a message naming the X server when no display can be opened.
::testing::AssertionResult displayAvailable();

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

class XProbe {
public:
    XProbe();
    ~XProbe();
    XProbe(const XProbe&) = delete;
    XProbe& operator=(const XProbe&) = delete;

    Display* display() const { return display_; }
    // The window's client area in root coordinates.
    Rect clientRect(unsigned long window);
    // The window's outermost ancestor below the root: the frame a window manager put around
    // it, else the window itself.
    Rect outerRect(unsigned long window);
    // The colour of a screen pixel as 0xRRGGBB.
    uint32_t pixel(int rootX, int rootY);
    // What the close box sends.
    void requestClose(unsigned long window);
    std::string utf8Property(unsigned long window, const char* name);
    std::vector<std::string> netWmState(unsigned long window);
    // The minimum and maximum size of WM_NORMAL_HINTS; false when the hints lack them.
    bool sizeLimits(unsigned long window, Rect& min, Rect& max);

private:
    Display* display_ = nullptr;
};

// Runs xdotool with the arguments; true when it exited with 0.
bool xdotool(const std::string& arguments);

struct Interaction {
    bool acted = false;  // xdotool did what it was asked
    std::vector<ToolkitEvent> events;
};

// Runs xdotool while the toolkit is polled, as a user's hand acts while the player's loop runs
// (FLTK merges the pointer moves of one batch of X events, so a drag needs the polling in
// between), until `count` events came and a quiet 300 ms passed, at most 8 s.
Interaction interact(Toolkit& toolkit, const std::string& xdotoolArguments, size_t count);

// Polls until `count` events came (at most 5 s), then goes on for a quiet 300 ms so that an
// event too many shows as well.
std::vector<ToolkitEvent> collectEvents(Toolkit& toolkit, size_t count);

// Polls for the given time, so that FLTK handles and paints what is pending; the events
// polled are returned.
std::vector<ToolkitEvent> settle(Toolkit& toolkit, int milliseconds = 150);

}  // namespace testing
}  // namespace orlina
