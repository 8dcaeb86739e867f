#include "platform/linux/x11_key_state.h"
#include "platform/key_state.h"
#include "platform/linux/x11_key_grab.h"

#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <poll.h>

namespace orlina {

unsigned long keysymForVirtualKey(int virtualKey) {
    switch (virtualKey) {
        case VkVolumeMute: return XF86XK_AudioMute;
        case VkVolumeDown: return XF86XK_AudioLowerVolume;
        case VkVolumeUp: return XF86XK_AudioRaiseVolume;
        case VkMediaNextTrack: return XF86XK_AudioNext;
        case VkMediaPrevTrack: return XF86XK_AudioPrev;
        default: return 0;
    }
}

X11KeyState::X11KeyState() {
    display_ = XOpenDisplay(nullptr);
    if (!display_) return;
    catchRefusedKeyGrabs(display_);
    int event = 0, error = 0, opcode = 0;
    if (!XQueryExtension(display_, "XInputExtension", &opcode, &event, &error)) return;
    int major = 2, minor = 0;
    if (XIQueryVersion(display_, &major, &minor) != Success) return;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(display_, DefaultRootWindow(display_), &mask, 1);
    // Under XKB a change of the keyboard mapping reaches a client only as an XKB event it asked for.
    int xkbError = 0, major2 = XkbMajorVersion, minor2 = XkbMinorVersion, xkbOpcode = 0, xkbEvent = 0;
    if (XkbQueryExtension(display_, &xkbOpcode, &xkbEvent, &xkbError, &major2, &minor2) &&
        XkbSelectEvents(display_, XkbUseCoreKbd, XkbMapNotifyMask, XkbMapNotifyMask))
        xkbEvent_ = xkbEvent;
    // The keys already held when the events start: read once, then followed from the events.
    char held[32] = {};
    XQueryKeymap(display_, held);
    for (unsigned code = 0; code < 256; ++code)
        if (held[code / 8] & (1 << (code % 8))) down_.insert(code);
    xiOpcode_ = opcode;
}

X11KeyState::~X11KeyState() {
    if (display_) XCloseDisplay(display_);
}

void X11KeyState::drainRawEvents() {
    // With nothing in Xlib's queue and nothing to read on the socket there is nothing to drain:
    // one look at the socket instead of XPending's two reads. Events read along with the reply
    // of a round trip of ours wait inside the library, unseen by the socket: after one, XPending
    // looks for them.
    if (!roundTripMade_ && XEventsQueued(display_, QueuedAlready) == 0) {
        pollfd socket{ConnectionNumber(display_), POLLIN, 0};
        if (poll(&socket, 1, 0) == 0) return;
    }
    roundTripMade_ = false;
    while (XPending(display_) > 0) {
        XEvent ev;
        XNextEvent(display_, &ev);
        if (ev.type == MappingNotify || (xkbEvent_ >= 0 && ev.type == xkbEvent_)) {
            // Refreshes Xlib's own copy of the mapping too, which XKeysymToKeycode reads.
            if (ev.type == MappingNotify) XRefreshKeyboardMapping(&ev.xmapping);
            else XkbRefreshKeyboardMapping(reinterpret_cast<XkbMapNotifyEvent*>(&ev));
            keycodes_.clear();
            continue;
        }
        XGenericEventCookie* cookie = &ev.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != xiOpcode_) continue;
        if (!XGetEventData(display_, cookie)) continue;
        const auto code = static_cast<unsigned>(static_cast<XIRawEvent*>(cookie->data)->detail);
        if (cookie->evtype == XI_RawKeyPress) {
            ++pressesSince_[code];
            down_.insert(code);
        } else if (cookie->evtype == XI_RawKeyRelease) {
            down_.erase(code);
        }
        XFreeEventData(display_, cookie);
    }
}

// The keymap, read without XInput2 and to confirm a key held. The loop asks for its five keys one
// after the other, every pass: one reading, a round trip to the X server, serves them all.
const char* X11KeyState::keymap() {
    const auto now = std::chrono::steady_clock::now();
    if (now - keymapRead_ > std::chrono::milliseconds(10)) {
        XQueryKeymap(display_, keymap_);
        keymapRead_ = now;
        roundTripMade_ = true;
    }
    return keymap_;
}

bool X11KeyState::keymapShowsDown(unsigned code) {
    const char* keys = keymap();
    return (keys[code / 8] & (1 << (code % 8))) != 0;
}

// Looking a keysym up walks the whole keyboard mapping. With XInput2 the mapping changes reach
// us as events, so the keycode of each key is looked up once until then.
unsigned X11KeyState::keycode(unsigned long keysym) {
    if (xiOpcode_ < 0) return XKeysymToKeycode(display_, keysym);
    auto known = keycodes_.find(keysym);
    if (known != keycodes_.end()) return known->second;
    return keycodes_[keysym] = XKeysymToKeycode(display_, keysym);
}

// The loop asks for its five keys one after the other, every pass: one look at the connection
// serves them all.
void X11KeyState::drainNow() {
    const auto now = std::chrono::steady_clock::now();
    if (now - drained_ > std::chrono::milliseconds(10)) {
        drainRawEvents();
        drained_ = now;
    }
}

// A release can go unseen: while another client (a media-key daemon) holds a grab on the key,
// the X server sends XInput 2.0 clients no raw events. A key believed down is confirmed from the
// keymap, so the round trip is made only while one of our keys seems held.
bool X11KeyState::heldDown(unsigned code) {
    if (down_.count(code) == 0) return false;
    if (keymapShowsDown(code)) return true;
    down_.erase(code);
    return false;
}

int X11KeyState::takePresses(unsigned code) {
    auto counted = pressesSince_.find(code);
    if (counted == pressesSince_.end()) return 0;
    const int presses = counted->second;
    pressesSince_.erase(counted);
    return presses;
}

int X11KeyState::connectionDescriptor() const { return display_ && xiOpcode_ >= 0 ? ConnectionNumber(display_) : -1; }

void X11KeyState::takeArrived() {
    if (!display_ || xiOpcode_ < 0) return;
    drainRawEvents();
    drained_ = std::chrono::steady_clock::now();
}

bool X11KeyState::needsPolling() {
    if (!display_) return false;
    // Without XInput2 a press is seen only while the key is down: the keymap must be read often.
    if (xiOpcode_ < 0) return true;
    for (int key : {VkVolumeMute, VkVolumeDown, VkVolumeUp, VkMediaNextTrack, VkMediaPrevTrack}) {
        const unsigned code = keycode(keysymForVirtualKey(key));
        if (code != 0 && (down_.count(code) || pressesSince_.count(code))) return true;
    }
    // Events a round trip of ours (the keymap, a grab asked for, the keyboard mapping looked up
    // just now) read along with its reply wait in Xlib's or XCB's queue, where the connection's
    // descriptor no longer shows them: reading moves them into Xlib's queue, where they count.
    return XEventsQueued(display_, QueuedAfterReading) > 0;
}

bool X11KeyState::pressed(int virtualKey) {
    if (!display_) return false;
    unsigned long sym = keysymForVirtualKey(virtualKey);
    if (sym == 0) return false;
    if (xiOpcode_ < 0) {
        const unsigned code = keycode(sym);
        return code != 0 && keymapShowsDown(code);
    }
    drainNow();
    // After the drain: a change of the keyboard mapping waiting there is taken first.
    const unsigned code = keycode(sym);
    if (code == 0) return false;
    const bool since = takePresses(code) > 0;
    return heldDown(code) || since;
}

int X11KeyState::unclaimedPresses(int virtualKey) {
    if (!display_) return 0;
    unsigned long sym = keysymForVirtualKey(virtualKey);
    if (sym == 0) return 0;
    if (xiOpcode_ < 0) {
        // Without raw presses only a key held at the poll is seen; asking costs a round trip
        // only then.
        const unsigned code = keycode(sym);
        return code != 0 && keymapShowsDown(code) && !keyGrabbedByAnother(display_, code) ? 1 : 0;
    }
    drainNow();
    const unsigned code = keycode(sym);
    if (code == 0) return 0;
    const int presses = takePresses(code);
    // Asked at every poll that brought presses: a daemon may start or end while the player runs.
    if (presses > 0) {
        if (keyGrabbedByAnother(display_, code)) claimed_.insert(code);
        else claimed_.erase(code);
        roundTripMade_ = true;
    }
    const bool held = heldDown(code);
    if (claimed_.count(code) != 0) return 0;
    // A press still held at the poll is that press, not one more.
    return presses > 0 ? presses : (held ? 1 : 0);
}

}  // namespace orlina
