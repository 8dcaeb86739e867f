// Windows of the FLTK toolkit under a real window manager (openbox, started by the test): the
// outer position is the frame's, topmost and the minimised state go through the manager, and
// its close command reaches the player as a close event.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/controls.h"
#include "platform/fltk/fltk_toolkit.h"
#include "platform/toolkit.h"
#include "tests/platform/fltk/toolkit_gui_support.h"

namespace orlina::testing {
namespace {

constexpr uint32_t FixedStyle = StyleCaption | StyleSysMenu | StyleMinimizeBox;

bool windowManagerUp(XProbe& x) {
    Atom check = XInternAtom(x.display(), "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(x.display(), DefaultRootWindow(x.display()), check, 0, 1, False, AnyPropertyType, &type,
                       &format, &count, &after, &data);
    if (data) XFree(data);
    return count > 0;
}

class ToolkitWindowManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(displayAvailable());
        ASSERT_FALSE(windowManagerUp(x)) << "another window manager already runs on this display";
        wm_ = fork();
        if (wm_ == 0) {
            execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(wm_, 0);
        for (int i = 0; i < 250 && !windowManagerUp(x); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(windowManagerUp(x)) << "openbox did not start";
        // openbox announces itself before it has finished starting; windows mapped in that
        // moment are taken over later, with their first position.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }

    void TearDown() override {
        for (int window : {MainWindow, AboutWindow, MovieWindow}) tk.closeWindow(window);
        settle(tk, 50);
        if (wm_ > 0) {
            kill(wm_, SIGTERM);
            waitpid(wm_, nullptr, 0);
        }
        // openbox leaves its mark on the root window; later tests on this display run without a
        // window manager and must not take the mark for one.
        XDeleteProperty(x.display(), DefaultRootWindow(x.display()),
                        XInternAtom(x.display(), "_NET_SUPPORTING_WM_CHECK", False));
        XFlush(x.display());
    }

    // The window manager works in its own time: wait until the condition holds, at most 3 s.
    template <typename F>
    bool eventually(F condition) {
        for (int i = 0; i < 300; ++i) {
            if (condition()) return true;
            settle(tk, 10);
        }
        return condition();
    }

    bool hasState(int window, const std::string& state) {
        for (const std::string& s : x.netWmState(tk.windowHandle(window)))
            if (s == state) return true;
        return false;
    }

    XProbe x;
    FltkToolkit tk;
    pid_t wm_ = -1;
};

TEST_F(ToolkitWindowManagerTest, OuterPositionIsTheFrames) {
    ASSERT_TRUE(tk.openWindow(MainWindow, 400, 440, 688, 149, "Korvane Orlina Player", FixedStyle));
    const unsigned long handle = tk.windowHandle(MainWindow);
    ASSERT_TRUE(eventually([&] { return x.outerRect(handle).x == 400 && x.outerRect(handle).y == 440; }))
        << "frame at " << x.outerRect(handle).x << "," << x.outerRect(handle).y;
    const Rect client = x.clientRect(handle);
    EXPECT_GT(client.y, 440) << "the title bar lies above the client area";
    EXPECT_EQ(client.w, 688);
    EXPECT_EQ(client.h, 149);
    EXPECT_EQ(tk.windowX(MainWindow), 400);
    EXPECT_EQ(tk.windowY(MainWindow), 440);

    tk.resizeWindow(MainWindow, 120, 80, KeepValue, 265);
    ASSERT_TRUE(eventually([&] { return x.outerRect(handle).x == 120 && x.outerRect(handle).y == 80; }));
    EXPECT_EQ(x.clientRect(handle).h, 265);
    EXPECT_EQ(tk.windowX(MainWindow), 120);
    EXPECT_EQ(tk.windowY(MainWindow), 80);

    // Moved by someone else (the user dragging the title bar), the position follows.
    ASSERT_TRUE(xdotool("windowmove " + std::to_string(handle) + " 300 200"));
    ASSERT_TRUE(eventually([&] { return x.outerRect(handle).x != 120; }));
    settle(tk);
    EXPECT_EQ(tk.windowX(MainWindow), x.outerRect(handle).x);
    EXPECT_EQ(tk.windowY(MainWindow), x.outerRect(handle).y);
}

TEST_F(ToolkitWindowManagerTest, TopmostGoesThroughTheWindowManager) {
    ASSERT_TRUE(tk.openWindow(MainWindow, 100, 100, 300, 100, "main", FixedStyle));
    settle(tk);
    EXPECT_FALSE(hasState(MainWindow, "_NET_WM_STATE_ABOVE"));
    tk.setTopmost(MainWindow, true);
    EXPECT_TRUE(eventually([&] { return hasState(MainWindow, "_NET_WM_STATE_ABOVE"); }));
    EXPECT_EQ(tk.windowX(MainWindow), 100) << "without moving";
    tk.setTopmost(MainWindow, false);
    EXPECT_TRUE(eventually([&] { return !hasState(MainWindow, "_NET_WM_STATE_ABOVE"); }));
}

TEST_F(ToolkitWindowManagerTest, MinimisedAndMaximisedStatesAreRead) {
    ASSERT_TRUE(tk.openWindow(MovieWindow, 100, 100, 320, 240, "movie", FixedStyle | StyleSizeBorder));
    settle(tk);
    EXPECT_EQ(tk.windowState(MovieWindow), WindowState::Normal);

    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = tk.windowHandle(MovieWindow);
    e.xclient.message_type = XInternAtom(x.display(), "_NET_WM_STATE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;
    e.xclient.data.l[1] = static_cast<long>(XInternAtom(x.display(), "_NET_WM_STATE_MAXIMIZED_VERT", False));
    e.xclient.data.l[2] = static_cast<long>(XInternAtom(x.display(), "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    e.xclient.data.l[3] = 1;
    XSendEvent(x.display(), DefaultRootWindow(x.display()), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(x.display());
    EXPECT_TRUE(eventually([&] { return tk.windowState(MovieWindow) == WindowState::Maximised; }));

    ASSERT_TRUE(xdotool("windowminimize " + std::to_string(tk.windowHandle(MovieWindow))));
    EXPECT_TRUE(eventually([&] { return tk.windowState(MovieWindow) == WindowState::Minimised; }));
}

TEST_F(ToolkitWindowManagerTest, ActiveWindowIsTheFocusedOne) {
    ASSERT_TRUE(tk.openWindow(MainWindow, 10, 10, 300, 100, "main", FixedStyle));
    ASSERT_TRUE(tk.openWindow(AboutWindow, 400, 10, 200, 100, "about", FixedStyle));
    EXPECT_TRUE(eventually([&] { return tk.activeWindow() == AboutWindow; }));
    ASSERT_TRUE(xdotool("windowactivate --sync " + std::to_string(tk.windowHandle(MainWindow))));
    EXPECT_TRUE(eventually([&] { return tk.activeWindow() == MainWindow; }));
}

TEST_F(ToolkitWindowManagerTest, TheManagersCloseCommandIsACloseEvent) {
    ASSERT_TRUE(tk.openWindow(MainWindow, 10, 10, 300, 100, "main", FixedStyle));
    ASSERT_TRUE(tk.openWindow(AboutWindow, 400, 10, 200, 100, "about", FixedStyle));
    ASSERT_TRUE(eventually([&] { return tk.activeWindow() == AboutWindow; }));
    settle(tk);
    // openbox closes the focused window on Alt+F4.
    Interaction close = interact(tk, "key alt+F4", 1);
    EXPECT_TRUE(close.acted);
    EXPECT_EQ(close.events, (std::vector<ToolkitEvent>{{CloseEvent, AboutWindow, 0}}));
    EXPECT_TRUE(tk.windowExists(AboutWindow));
}

// A window manager that was killed leaves its mark on the root window, naming a window that is
// gone. The toolkit must see that no manager runs: no waiting for a frame, focus by the last
// window opened, topmost by raising, and no X error from asking the dead window.
TEST(ToolkitWithoutWindowManager, AManagerThatEndedAndLeftItsMarkIsNotTakenForOne) {
    ASSERT_TRUE(displayAvailable());
    XProbe x;
    ASSERT_FALSE(windowManagerUp(x)) << "a window manager runs on this display";
    const Window gone = XCreateSimpleWindow(x.display(), DefaultRootWindow(x.display()), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(x.display(), gone);
    const Atom check = XInternAtom(x.display(), "_NET_SUPPORTING_WM_CHECK", False);
    const long value = static_cast<long>(gone);
    XChangeProperty(x.display(), DefaultRootWindow(x.display()), check, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
    XSync(x.display(), False);

    {
        FltkToolkit tk;
        ASSERT_TRUE(tk.openWindow(MainWindow, 100, 120, 300, 100, "main", FixedStyle));
        settle(tk);
        EXPECT_EQ(tk.windowX(MainWindow), 100);
        EXPECT_EQ(tk.windowY(MainWindow), 120);
        EXPECT_EQ(tk.activeWindow(), MainWindow);
        tk.setTopmost(MainWindow, true);
        settle(tk);
        EXPECT_TRUE(tk.windowExists(MainWindow));
        EXPECT_TRUE(x.netWmState(tk.windowHandle(MainWindow)).empty()) << "a state asked of no manager";
        tk.closeWindow(MainWindow);
    }
    XDeleteProperty(x.display(), DefaultRootWindow(x.display()), check);
    XFlush(x.display());
}

}  // namespace
}  // namespace orlina::testing
