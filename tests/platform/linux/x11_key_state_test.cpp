#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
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

}  // namespace
}  // namespace orlina
