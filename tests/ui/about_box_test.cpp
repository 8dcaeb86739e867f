// The About box with the toolkit double: its window and texts, and the wait that swallows events
// until the first close request of any window.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/controls.h"
#include "core/player_state.h"
#include "features/fade_timer.h"
#include "platform/toolkit.h"
#include "tests/doubles/simple_doubles.h"
#include "ui/about_box.h"
#include "ui/skin_images.h"

namespace orlina {
namespace {

using testing::TestPlatform;

// A carriage return ends a line, so "a\r\rb" gives "a", "" and "b", while a trailing one adds no
// empty last line.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line, '\r')) lines.push_back(line);
    return lines;
}

class AboutBox : public ::testing::Test {
protected:
    void SetUp() override {
        // The skin image table is not part of the fixture, so TearDown has to clear this slot
        // again or later tests would see the handle.
        setSkinImage(ImageLogo, 0x7016);
        tk().openWindow(MainWindow, 400, 440, 688, 149, "Korvane Orlina Player V0.805", 0);
        // A control on the main window lets the close tests show that the main window's own
        // controls survive.
        tk().createImage(PlayButton, 10, 10, 40, 40, 0);
        state().windowX = 400;
        state().windowY = 440;
        // Dropping the setup calls leaves only the About box's own calls for lastLogMatching to
        // find.
        tk().clearLog();
    }
    void TearDown() override { setSkinImage(ImageLogo, 0); }
    testing::ToolkitDouble& tk() { return platform.toolkit; }

    TestPlatform platform;
};

TEST_F(AboutBox, OpensBesideMainWindowWithItsTextAndLogo) {
    showAbout();
    ASSERT_TRUE(tk().windowExists(AboutWindow));
    const auto& w = tk().windows[AboutWindow];
    // The box is placed relative to the stored main window position: 400 + 80 = 480 across and 440
    // - 60 = 380 down.
    EXPECT_EQ(w.x, 480);
    EXPECT_EQ(w.y, 380);
    EXPECT_EQ(w.width, 300);
    EXPECT_EQ(w.height, 200);
    EXPECT_EQ(w.title, "Information");
    EXPECT_EQ(w.style, StyleCaption | StyleSysMenu);

    const auto& text = tk().controls[AboutText];
    EXPECT_EQ(text.window, AboutWindow);
    EXPECT_TRUE(text.centred);
    EXPECT_EQ((std::vector<int>{text.x, text.y, text.w, text.h}), (std::vector<int>{1, 10, 298, 108}));
    EXPECT_EQ(text.text.find('\n'), std::string::npos) << "lines are joined by a carriage return alone";
    const auto lines = splitLines(text.text);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "KORVANE Orlina Player V0.805");
    EXPECT_NE(lines[1].find("64-Bit"), std::string::npos);
    EXPECT_EQ(lines[1].back(), ' ');
    EXPECT_NE(lines[1][lines[1].size() - 2], ' ') << "the edition line ends in exactly one space";
    // This line's wording is left open; it only has to say something.
    EXPECT_FALSE(lines[2].empty());
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "V0.805 Released August 2016");
    EXPECT_EQ(lines[5], "Added some features");
    EXPECT_EQ(lines[6], "Fixed some Bugs!");
    EXPECT_EQ(lines[7], "Code optimized");

    const auto& logo = tk().controls[AboutLogo];
    EXPECT_EQ(logo.window, AboutWindow);
    EXPECT_EQ(logo.image, 0x7016u);
    EXPECT_EQ((std::vector<int>{logo.x, logo.y, logo.w, logo.h}), (std::vector<int>{52, 120, 200, 60}));
}

TEST_F(AboutBox, MayOpenPartlyAboveTheScreen) {
    state().windowY = 30;
    showAbout();
    // 30 - 60 = -30: the top is not raised to 0 to fit the screen.
    EXPECT_EQ(tk().windows[AboutWindow].y, -30);
}

// The queue holds three events to swallow, the close request that ends the wait, and one event
// that must still be there afterwards. The close names MainWindow, yet only the About box may go.
TEST_F(AboutBox, ClosingMainWindowClosesOnlyTheAboutBoxAndEndsTheWait) {
    tk().queueControlEvent(PlayButton);
    tk().queueTimer(FadeTimer);
    tk().queueControlEvent(PlayButton, EventRightClick);
    tk().queueClose(MainWindow);
    tk().queueControlEvent(PlayButton);  // after the wait: the main loop's to handle

    runAboutBox();

    EXPECT_FALSE(tk().windowExists(AboutWindow));
    EXPECT_TRUE(tk().windowExists(MainWindow));
    EXPECT_EQ(tk().controls.count(PlayButton), 1u);
    EXPECT_EQ(state().eventCode, CloseEvent);
    ASSERT_EQ(tk().events.size(), 1u) << "the wait ends at the first close request";
    EXPECT_EQ(tk().events.front().code, ControlEvent);
    // Each polled event costs one sleep of 1, the close request included: three swallowed events
    // and the close make four.
    EXPECT_EQ(platform.clock.sleeps, (std::vector<int64_t>{1, 1, 1, 1}));
    EXPECT_EQ(tk().lastLogMatching("closeWindow"), "closeWindow 1");
}

TEST_F(AboutBox, IdlePollsKeepWaitingAndTheAboutBoxOwnCloseEndsIt) {
    // Default-constructed events stand for polls that found nothing. Two of them and the close
    // request make the three sleeps checked below.
    tk().events.push_back({});
    tk().events.push_back({});
    tk().queueClose(AboutWindow);
    runAboutBox();
    EXPECT_FALSE(tk().windowExists(AboutWindow));
    EXPECT_TRUE(tk().windowExists(MainWindow));
    EXPECT_EQ(platform.clock.sleeps.size(), 3u);
    EXPECT_TRUE(tk().events.empty());
}

// The wait does not depend on the box being there: with the open failing, no text or logo is
// created, but the button event is still swallowed and the close of MainWindow still ends the
// loop. Without a queued close request the wait would have nothing to end it.
TEST_F(AboutBox, AWindowThatCannotOpenStillWaitsForAClose) {
    tk().failOpen = true;
    tk().queueControlEvent(PlayButton);
    tk().queueClose(MainWindow);
    runAboutBox();
    EXPECT_FALSE(tk().windowExists(AboutWindow));
    EXPECT_EQ(tk().controls.count(AboutText), 0u);
    EXPECT_EQ(tk().controls.count(AboutLogo), 0u);
    EXPECT_TRUE(tk().events.empty());
    EXPECT_EQ(state().eventCode, CloseEvent);
}

}  // namespace
}  // namespace orlina
