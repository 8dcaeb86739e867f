// The media keys' state under X11: XInput2 raw key presses on the root window, counted since the
// previous poll of each key, plus the keys held down now, followed from the raw presses and
// releases. Polling costs no round trip to the X server while none of the media keys is held;
// a key that seems held is confirmed from the keymap (XQueryKeymap), which an X server without
// XInput2 has read at every poll. The raw presses reach us whoever has grabbed the key: for the
// presses the player acts on only when nobody else takes them, the server is asked whether
// another client holds a grab of the key, once for the presses of each poll.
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
    int unclaimedPresses(int virtualKey) override;
    bool needsPolling() override;
    bool listening() const { return xiOpcode_ >= 0; }
    // The X connection the raw presses arrive on, for the main loop's wait to watch; -1 without.
    int connectionDescriptor() const;
    // Takes what has arrived on the connection (to be called when it is readable), so that the
    // presses are counted and the connection no longer reads as readable.
    void takeArrived();

private:
    void drainRawEvents();
    void drainNow();
    const char* keymap();
    bool keymapShowsDown(unsigned code);
    bool heldDown(unsigned code);
    int takePresses(unsigned code);
    unsigned keycode(unsigned long keysym);
    _XDisplay* display_ = nullptr;
    int xiOpcode_ = -1;
    int xkbEvent_ = -1;  // the XKB events' type; -1 without XKB
    std::map<unsigned, int> pressesSince_;  // raw presses by keycode since the key's previous poll
    std::set<unsigned> down_;
    // Keys whose last presses another client had grabbed: held down, they stay that client's.
    std::set<unsigned> claimed_;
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
