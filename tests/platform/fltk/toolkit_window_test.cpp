// Windows of the FLTK toolkit under Xvfb without a window manager, as the X server sees them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/controls.h"
#include "platform/fltk/fltk_toolkit.h"
#include "platform/toolkit.h"
#include "tests/platform/fltk/toolkit_gui_support.h"

namespace orlina::testing {
namespace {

// This style has no StyleSizeBorder, so a window that carries it offers one size only. The test
// that needs a sizable window adds that bit itself.
constexpr uint32_t FixedStyle = StyleCaption | StyleSysMenu | StyleMinimizeBox;

// The toolkit and the probe look at the same windows over separate connections. What the toolkit
// was asked to do shows up in the probe only after it has been polled, hence the settle() between
// a call on tk and a question to x.
class ToolkitWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(displayAvailable()); }
    FltkToolkit tk;
    XProbe x;
};

TEST_F(ToolkitWindowTest, ClientAreaSitsWhereAskedWithTheAskedSize) {
    ASSERT_TRUE(tk.openWindow(MainWindow, 400, 440, 688, 149, "Korvane Orlina Player", FixedStyle));
    settle(tk);
    const Rect client = x.clientRect(tk.windowHandle(MainWindow));
    EXPECT_EQ(client.x, 400);
    EXPECT_EQ(client.y, 440);
    EXPECT_EQ(client.w, 688);
    EXPECT_EQ(client.h, 149);
    EXPECT_EQ(tk.windowX(MainWindow), 400);
    EXPECT_EQ(tk.windowY(MainWindow), 440);
    EXPECT_EQ(tk.windowWidth(MainWindow), 688);
    EXPECT_EQ(tk.windowHeight(MainWindow), 149);
    EXPECT_EQ(tk.windowState(MainWindow), WindowState::Normal);
}

TEST_F(ToolkitWindowTest, FixedWindowsStayFixedAndResizeOnlyFromCode) {
    ASSERT_TRUE(tk.openWindow(MainWindow, 400, 440, 688, 149, "fixed", FixedStyle));
    ASSERT_TRUE(tk.openWindow(MovieWindow, 50, 50, 320, 240, "sizable", FixedStyle | StyleSizeBorder));
    settle(tk);
    // Only w and h carry the limits.
    Rect min, max;
    ASSERT_TRUE(x.sizeLimits(tk.windowHandle(MainWindow), min, max)) << "a fixed window tells its size limits";
    EXPECT_EQ(min.w, 688);
    EXPECT_EQ(max.w, 688);
    EXPECT_EQ(min.h, 149);
    EXPECT_EQ(max.h, 149);
    // Missing limits are fine here, since nothing then stops the window from growing. Only limits
    // that are present have to leave room above 320.
    if (x.sizeLimits(tk.windowHandle(MovieWindow), min, max)) {
        EXPECT_GT(max.w, 320) << "a window with a sizing border can grow";
    }

    // The rows run in order on one window, so each expectation builds on the row before: "left
    // edge only" still has the height 265 set by "size only". The refused row changes nothing at
    // all, so its position 30,30 is dropped together with the zero width.
    struct Case {
        const char* what;
        int x, y, w, h;
        Rect expected;
    } cases[] = {
        {"size only", KeepValue, KeepValue, 688, 265, {400, 440, 688, 265}},
        {"left edge only", 300, KeepValue, KeepValue, KeepValue, {300, 440, 688, 265}},
        {"everything", 10, 20, 600, 100, {10, 20, 600, 100}},
        {"nothing", KeepValue, KeepValue, KeepValue, KeepValue, {10, 20, 600, 100}},
        {"a zero size is refused", 30, 30, 0, 100, {10, 20, 600, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tk.resizeWindow(MainWindow, c.x, c.y, c.w, c.h);
        settle(tk);
        const Rect client = x.clientRect(tk.windowHandle(MainWindow));
        EXPECT_EQ(client.x, c.expected.x);
        EXPECT_EQ(client.y, c.expected.y);
        EXPECT_EQ(client.w, c.expected.w);
        EXPECT_EQ(client.h, c.expected.h);
        EXPECT_EQ(tk.windowX(MainWindow), c.expected.x);
        EXPECT_EQ(tk.windowHeight(MainWindow), c.expected.h);
        // The limits must move with every resize: after the first row the maximum height is 265,
        // no longer the 149 the window was opened with.
        ASSERT_TRUE(x.sizeLimits(tk.windowHandle(MainWindow), min, max));
        EXPECT_EQ(max.h, c.expected.h) << "the new size is the only size";
    }
}

TEST_F(ToolkitWindowTest, TitlesAreShownAsTextAndReadBackAsBytes) {
    ASSERT_TRUE(tk.openWindow(MainWindow, 10, 10, 200, 100, "Korvane Orlina Player V0.805", FixedStyle));
    settle(tk);
    EXPECT_EQ(x.utf8Property(tk.windowHandle(MainWindow), "_NET_WM_NAME"), "Korvane Orlina Player V0.805");
    // The byte E9 followed by a space is not valid UTF-8, so the title is shown as Windows-1252,
    // where E9 is é. The toolkit gives back the bytes it was handed, while the X property holds
    // the UTF-8 form.
    tk.setWindowTitle(MainWindow, "Playing: Caf\xE9 del Mar");
    settle(tk);
    EXPECT_EQ(tk.windowTitle(MainWindow), "Playing: Caf\xE9 del Mar");
    EXPECT_EQ(x.utf8Property(tk.windowHandle(MainWindow), "_NET_WM_NAME"), "Playing: Café del Mar");
}

TEST_F(ToolkitWindowTest, EscapeDoesNotCloseAndCloseWindowRemovesIt) {
    ASSERT_TRUE(tk.openWindow(AboutWindow, 100, 100, 200, 100, "About", FixedStyle));
    settle(tk);
    // The click at 150,150 lands inside the window, which spans 200x100 from 100,100. With a count
    // of 0 the call still polls through its quiet time, so an unwanted close event would be seen.
    Interaction escape = interact(tk, "mousemove 150 150 click 1 key Escape", 0);
    EXPECT_TRUE(escape.acted);
    EXPECT_EQ(escape.events, std::vector<ToolkitEvent>{});
    EXPECT_TRUE(tk.windowExists(AboutWindow));

    // Keep the X id now: the toolkit answers 0 for a closed window, and the probe needs the old id
    // to ask the server about it.
    const unsigned long handle = tk.windowHandle(AboutWindow);
    ASSERT_NE(handle, 0u);
    tk.closeWindow(AboutWindow);
    settle(tk);
    EXPECT_FALSE(tk.windowExists(AboutWindow));
    EXPECT_EQ(x.clientRect(handle).w, 0) << "the X window is gone";
    EXPECT_EQ(tk.windowHandle(AboutWindow), 0u);
    EXPECT_EQ(tk.windowX(AboutWindow), 0);
    EXPECT_EQ(tk.windowTitle(AboutWindow), "");
    tk.closeWindow(AboutWindow);  // twice is harmless
}

TEST_F(ToolkitWindowTest, ReopeningANumberReplacesTheWindow) {
    ASSERT_TRUE(tk.openWindow(MainWindow, 10, 10, 200, 100, "first", FixedStyle));
    tk.createText(InfoText, 0, 0, 100, 20, "old", false);
    ASSERT_TRUE(tk.openWindow(MainWindow, 30, 30, 250, 120, "second", FixedStyle));
    settle(tk);
    EXPECT_EQ(tk.windowTitle(MainWindow), "second");
    EXPECT_EQ(tk.text(InfoText), "") << "the controls went with the old window";
    EXPECT_EQ(x.clientRect(tk.windowHandle(MainWindow)).w, 250);
    // A width of zero is refused.
    EXPECT_FALSE(tk.openWindow(AboutWindow, 0, 0, 0, 10, "empty", FixedStyle));
}

TEST_F(ToolkitWindowTest, BackgroundColourFillsTheClientArea) {
    ASSERT_TRUE(tk.openWindow(MainWindow, 200, 200, 100, 60, "colour", FixedStyle));
    tk.setWindowColor(MainWindow, rgb(240, 240, 240));
    settle(tk);
    EXPECT_EQ(x.pixel(250, 230), 0xF0F0F0u);
    // Three different channels reveal a swapped red and blue, which the grey above cannot: 10,
    // 120, 200 is 0A, 78, C8.
    tk.setWindowColor(MainWindow, rgb(10, 120, 200));
    settle(tk);
    EXPECT_EQ(x.pixel(250, 230), 0x0A78C8u);
}

TEST_F(ToolkitWindowTest, MonitorsReadFromTheScreen) {
    const MonitorRect primary = tk.monitor(0);
    EXPECT_EQ(primary.x, 0);
    EXPECT_EQ(primary.y, 0);
    EXPECT_EQ(primary.width, 1280) << "the harness's Xvfb screen";
    EXPECT_EQ(primary.height, 1024);
    for (int missing : {1, 7, -1}) {
        const MonitorRect m = tk.monitor(missing);
        // The OR is zero only if all four values are.
        EXPECT_EQ(m.x | m.y | m.width | m.height, 0) << "monitor " << missing;
    }
}

TEST_F(ToolkitWindowTest, ActiveWindowFollowsOpeningAndClicks) {
    EXPECT_EQ(tk.activeWindow(), -1);
    ASSERT_TRUE(tk.openWindow(MainWindow, 10, 10, 200, 100, "main", FixedStyle));
    ASSERT_TRUE(tk.openWindow(AboutWindow, 300, 10, 200, 100, "about", FixedStyle));
    settle(tk);
    EXPECT_EQ(tk.activeWindow(), AboutWindow) << "a window opens activated";
    // The point 50,50 lies in the main window only, as the other one starts at x 300.
    EXPECT_TRUE(interact(tk, "mousemove 50 50 click 1", 0).acted);
    EXPECT_EQ(tk.activeWindow(), MainWindow);
    // Closing the active window does not pass activity on to the one still open.
    tk.closeWindow(MainWindow);
    EXPECT_EQ(tk.activeWindow(), -1);
}

TEST_F(ToolkitWindowTest, MessagesRegisterOnceAboveTheSystemRange) {
    // Windows numbers its registered messages from 0xC000 up, and the same name has to give the
    // same number again.
    const int64_t first = tk.registerMessage("WM_ACTIVATEOLDINST_PB");
    EXPECT_GE(first, 0xC000);
    EXPECT_EQ(tk.registerMessage("WM_ACTIVATEOLDINST_PB"), first);
    EXPECT_NE(tk.registerMessage("another"), first);
}

}  // namespace
}  // namespace orlina::testing
