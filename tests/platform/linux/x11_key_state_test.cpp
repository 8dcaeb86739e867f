#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

#include <X11/XF86keysym.h>
#include <X11/Xlib.h>

#include "platform/key_state.h"
#include "platform/linux/x11_key_state.h"

namespace orlina {

namespace {

void sendKey(const std::string& name) {
    std::string cmd = "xdotool key " + name;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

TEST(X11KeyState, MediaKeyPressedSinceThePreviousPollCountsOnce) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X server (Xvfb through tests/harness.sh)";
    X11KeyState keys;
    ASSERT_TRUE(keys.listening()) << "XInput2 raw events are not available on the X server";
    struct Case {
        const char* keyName;
        int virtualKey;
    } cases[] = {{"XF86AudioMute", VkVolumeMute},
                 {"XF86AudioLowerVolume", VkVolumeDown},
                 {"XF86AudioRaiseVolume", VkVolumeUp},
                 {"XF86AudioNext", VkMediaNextTrack},
                 {"XF86AudioPrev", VkMediaPrevTrack}};
    for (const auto& c : cases) {
        EXPECT_FALSE(keys.pressed(c.virtualKey)) << c.keyName;
        sendKey(c.keyName);
        bool seen = false;
        for (int i = 0; i < 50 && !seen; ++i) {
            seen = keys.pressed(c.virtualKey);
            if (!seen) usleep(20000);
        }
        EXPECT_TRUE(seen) << c.keyName << ": a press and release between two polls is still seen";
        EXPECT_FALSE(keys.pressed(c.virtualKey)) << c.keyName << ": the press counts once";
    }
    // Another key's press is not one of ours.
    sendKey("XF86AudioNext");
    usleep(100000);
    EXPECT_FALSE(keys.pressed(VkVolumeMute));
    EXPECT_TRUE(keys.pressed(VkMediaNextTrack));
    EXPECT_FALSE(keys.pressed(1));
}

// A loop that sleeps watches the keys' connection: a press makes it readable, taking what arrived
// counts the press and leaves it quiet, and the keys ask to be polled until the press is asked
// for and while a key is held.
TEST(X11KeyState, APressMakesTheConnectionReadableAndAsksForAPoll) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X server (Xvfb through tests/harness.sh)";
    X11KeyState keys;
    ASSERT_TRUE(keys.listening()) << "XInput2 raw events are not available on the X server";
    const int fd = keys.connectionDescriptor();
    ASSERT_GE(fd, 0);
    auto readable = [fd](int ms) {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, ms) == 1;
    };
    keys.takeArrived();
    EXPECT_FALSE(keys.needsPolling()) << "nothing held, nothing pressed";
    EXPECT_FALSE(readable(200));

    sendKey("XF86AudioNext");
    ASSERT_TRUE(readable(5000)) << "the press never reached the connection";
    keys.takeArrived();
    EXPECT_FALSE(readable(0)) << "what arrived was taken";
    EXPECT_TRUE(keys.needsPolling()) << "a press not yet asked for";
    EXPECT_EQ(keys.unclaimedPresses(VkMediaNextTrack), 1);
    EXPECT_FALSE(keys.needsPolling());

    ASSERT_EQ(std::system("xdotool keydown XF86AudioRaiseVolume"), 0);
    ASSERT_TRUE(readable(5000));
    keys.takeArrived();
    EXPECT_TRUE(keys.pressed(VkVolumeUp));
    EXPECT_TRUE(keys.needsPolling()) << "a held key acts at every poll";
    ASSERT_EQ(std::system("xdotool keyup XF86AudioRaiseVolume"), 0);
    ASSERT_TRUE(readable(5000));
    keys.takeArrived();
    EXPECT_FALSE(keys.pressed(VkVolumeUp));
    EXPECT_FALSE(keys.needsPolling());
}

// A key held down reads as pressed at every poll, and no longer once it is let go.
TEST(X11KeyState, AHeldKeyReadsPressedUntilItIsReleased) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X server (Xvfb through tests/harness.sh)";
    X11KeyState keys;
    ASSERT_TRUE(keys.listening()) << "XInput2 raw events are not available on the X server";
    ASSERT_EQ(std::system("xdotool keydown XF86AudioRaiseVolume"), 0);
    bool seen = false;
    for (int i = 0; i < 50 && !seen; ++i) {
        seen = keys.pressed(VkVolumeUp);
        if (!seen) usleep(20000);
    }
    EXPECT_TRUE(seen) << "the press is seen";
    for (int i = 0; i < 3; ++i) {
        usleep(50000);
        EXPECT_TRUE(keys.pressed(VkVolumeUp)) << "poll " << i << " while the key is held";
    }
    EXPECT_FALSE(keys.pressed(VkVolumeDown)) << "another key is not held";
    ASSERT_EQ(std::system("xdotool keyup XF86AudioRaiseVolume"), 0);
    bool released = false;
    for (int i = 0; i < 50 && !released; ++i) {
        released = !keys.pressed(VkVolumeUp);
        if (!released) usleep(20000);
    }
    EXPECT_TRUE(released) << "the key reads as up once it is let go";
    usleep(100000);
    EXPECT_FALSE(keys.pressed(VkVolumeUp)) << "and stays up";
}

// The keycode of a key is kept between polls: a keyboard mapping that moves the key to another
// keycode is followed, and the key's presses are still seen.
TEST(X11KeyState, AMediaKeyMovedToAnotherKeycodeIsStillSeen) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X server (Xvfb through tests/harness.sh)";
    X11KeyState keys;
    ASSERT_TRUE(keys.listening()) << "XInput2 raw events are not available on the X server";
    EXPECT_FALSE(keys.pressed(VkMediaNextTrack));  // its keycode is known from here on

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const int oldCode = XKeysymToKeycode(display, XF86XK_AudioNext);
    int first = 0, last = 0, perCode = 0;
    XDisplayKeycodes(display, &first, &last);
    KeySym* map = XGetKeyboardMapping(display, first, last - first + 1, &perCode);
    int freeCode = 0;
    for (int code = last; code >= first && freeCode == 0; --code) {
        bool unused = true;
        for (int i = 0; i < perCode; ++i) unused = unused && map[(code - first) * perCode + i] == NoSymbol;
        if (unused) freeCode = code;
    }
    XFree(map);
    XCloseDisplay(display);
    ASSERT_NE(oldCode, 0);
    ASSERT_NE(freeCode, 0) << "no keycode without a keysym";

    auto moveKey = [](int from, int to) {
        const std::string cmd = "xmodmap -e 'keycode " + std::to_string(from) + " =' -e 'keycode " +
                                std::to_string(to) + " = XF86AudioNext'";
        return std::system(cmd.c_str());
    };
    ASSERT_EQ(moveKey(oldCode, freeCode), 0);
    sendKey("XF86AudioNext");  // xdotool presses the keycode the key has now
    bool seen = false;
    for (int i = 0; i < 50 && !seen; ++i) {
        seen = keys.pressed(VkMediaNextTrack);
        if (!seen) usleep(20000);
    }
    EXPECT_TRUE(seen) << "a press on the key's new keycode (" << freeCode << ", was " << oldCode << ")";
    EXPECT_EQ(moveKey(freeCode, oldCode), 0);
}

// A stand-in for a desktop's media-key daemon: a client of its own that grabs the Next key on the
// root window and counts the presses the server hands it.
class GrabbingClient {
public:
    GrabbingClient() : display_(XOpenDisplay(nullptr)) {
        if (display_) code_ = XKeysymToKeycode(display_, XF86XK_AudioNext);
    }
    ~GrabbingClient() {
        if (display_) XCloseDisplay(display_);
    }
    bool ready() const { return display_ && code_ != 0; }
    void grab(unsigned modifiers) {
        XGrabKey(display_, code_, modifiers, DefaultRootWindow(display_), False, GrabModeAsync, GrabModeAsync);
        XSync(display_, False);
    }
    void release(unsigned modifiers) {
        XUngrabKey(display_, code_, modifiers, DefaultRootWindow(display_));
        XSync(display_, False);
    }
    int pressesTaken() {
        XSync(display_, False);
        int presses = 0;
        while (XPending(display_) > 0) {
            XEvent e;
            XNextEvent(display_, &e);
            if (e.type == KeyPress && e.xkey.keycode == code_) ++presses;
        }
        return presses;
    }

private:
    Display* display_;
    unsigned code_ = 0;
};

// Polls the Next key a while, as the loop does, and adds up what the polls report.
int unclaimedNextPressesOver(X11KeyState& keys, std::chrono::milliseconds span) {
    int presses = 0;
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        presses += keys.unclaimedPresses(VkMediaNextTrack);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return presses;
}

// Every press of a track key between two polls counts, unless the client that grabbed the key
// with the modifiers of the press takes it; whether one does is asked anew for the presses of
// each poll, as a daemon may start or end while the player runs.
TEST(X11KeyState, TrackKeyPressesCountEachUnlessAnotherClientsGrabTakesThem) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X server (Xvfb through tests/harness.sh)";
    X11KeyState keys;
    ASSERT_TRUE(keys.listening()) << "XInput2 raw events are not available on the X server";
    GrabbingClient daemon;
    ASSERT_TRUE(daemon.ready());
    constexpr unsigned NoGrab = ~0u;
    struct Row {
        const char* what;
        unsigned grab;       // the modifiers the daemon grabs the key with, or NoGrab
        const char* keys;    // what xdotool does, its presses all made before the next poll
        int unclaimed;       // presses left to the player
        int taken;           // presses the daemon gets
    } rows[] = {
        {"no daemon, one press", NoGrab, "key XF86AudioNext", 1, 0},
        {"no daemon, three presses", NoGrab, "key XF86AudioNext XF86AudioNext XF86AudioNext", 3, 0},
        {"a daemon grabs the key with any modifiers", AnyModifier, "key XF86AudioNext XF86AudioNext", 0, 2},
        {"a daemon grabs the key without modifiers", 0, "key XF86AudioNext", 0, 1},
        {"the daemon has ended", NoGrab, "key XF86AudioNext XF86AudioNext", 2, 0},
        {"a daemon grabs only Ctrl+Next: a plain press is ours", ControlMask, "key XF86AudioNext", 1, 0},
        // Ctrl is still down at the poll, as it is while a person holds Ctrl+Next.
        {"a daemon grabs only Ctrl+Next: Ctrl+Next is the daemon's", ControlMask,
         "keydown Control_L key XF86AudioNext sleep 1 keyup Control_L", 0, 1},
    };
    for (const Row& row : rows) {
        if (row.grab != NoGrab) daemon.grab(row.grab);
        const std::string cmd = "xdotool " + std::string(row.keys) + " &";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        EXPECT_EQ(unclaimedNextPressesOver(keys, std::chrono::milliseconds(1200)), row.unclaimed) << row.what;
        EXPECT_EQ(daemon.pressesTaken(), row.taken) << row.what;
        if (row.grab != NoGrab) daemon.release(row.grab);
    }
}

// A track key held down counts once a poll, as the loop steps once a pass while it is held; held
// while a daemon has grabbed it, it stays the daemon's.
TEST(X11KeyState, AHeldTrackKeyCountsOnceAPollUnlessADaemonTookIt) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X server (Xvfb through tests/harness.sh)";
    X11KeyState keys;
    ASSERT_TRUE(keys.listening()) << "XInput2 raw events are not available on the X server";
    GrabbingClient daemon;
    ASSERT_TRUE(daemon.ready());
    for (bool grabbed : {false, true}) {
        if (grabbed) daemon.grab(AnyModifier);
        ASSERT_EQ(std::system("xdotool keydown XF86AudioNext"), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (int poll = 0; poll < 3; ++poll) {
            EXPECT_EQ(keys.unclaimedPresses(VkMediaNextTrack), grabbed ? 0 : 1) << "grabbed " << grabbed << ", poll " << poll;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_EQ(std::system("xdotool keyup XF86AudioNext"), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(keys.unclaimedPresses(VkMediaNextTrack), 0) << "grabbed " << grabbed << ": let go";
        if (grabbed) {
            EXPECT_EQ(daemon.pressesTaken(), 1);
            daemon.release(AnyModifier);
        }
    }
}

}  // namespace
}  // namespace orlina
