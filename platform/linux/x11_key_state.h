// The media keys' state under X11: XInput2 raw key presses on the root window, counted since the
// previous poll of each key, plus the keys held down now, followed from the raw presses and
// releases. Polling costs no round trip to the X server while none of the media keys is held;
// a key that seems held is confirmed from the keymap (XQueryKeymap), which an X server without
// XInput2 has read at every poll.
#pragma once

#include <chrono>
#include <map>
#include <set>

#include "platform/key_state.h"

struct _XDisplay;

namespace orlina {

class X11KeyState : public KeyState {
public:
    X11KeyState();
    ~X11KeyState() override;
    bool pressed(int virtualKey) override;
    bool listening() const { return xiOpcode_ >= 0; }

private:
    void drainRawEvents();
    const char* keymap();
    unsigned keycode(unsigned long keysym);
    _XDisplay* display_ = nullptr;
    int xiOpcode_ = -1;
    int xkbEvent_ = -1;  // the XKB events' type; -1 without XKB
    std::set<unsigned> pressedSince_;
    std::set<unsigned> down_;
    // Keysym to keycode of the keys asked for, forgotten when the keyboard mapping changes.
    std::map<unsigned long, unsigned> keycodes_;
    char keymap_[32] = {};
    std::chrono::steady_clock::time_point keymapRead_{};
    std::chrono::steady_clock::time_point drained_{};
    bool roundTripMade_ = true;  // since the last drain; the set-up made several
};

// The X keysym of a Windows virtual-key code of a media key; 0 for other codes.
unsigned long keysymForVirtualKey(int virtualKey);

}  // namespace orlina
