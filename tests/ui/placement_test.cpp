// Window placement with the toolkit double: keeping MainWindow on the primary monitor, the monitor
// buttons, the two views and the on-top pin.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/controls.h"
#include "core/player_state.h"
#include "tests/doubles/simple_doubles.h"
#include "ui/placement.h"
#include "ui/skin_images.h"

namespace orlina {
namespace {

using testing::TestPlatform;

constexpr uint64_t handleOf(int image) { return 0x5000 + static_cast<uint64_t>(image); }

// Opens a main window with the three controls that the view and pin functions change, and clears
// the log so that it starts with the tested call. A song counts as open by default because
// clampWindow does nothing without one.
class Placement : public ::testing::Test {
protected:
    void SetUp() override {
        for (int image : {ImageCompact, ImageAdvanced, ImageOnTop, ImageNotOnTop}) setSkinImage(image, handleOf(image));
        tk().openWindow(MainWindow, 300, 300, 688, 149, "Korvane Orlina Player V0.805", 0);
        tk().createImage(ModeButton, 630, 115, 20, 20, handleOf(ImageCompact));
        tk().createImage(OnTopButton, 650, 115, 20, 20, handleOf(ImageNotOnTop));
        tk().createList(PlaylistList, 490, 10, 185, 135);
        tk().clearLog();
        state().musicActive = 1;
    }
    void TearDown() override {
        for (int image : {ImageCompact, ImageAdvanced, ImageOnTop, ImageNotOnTop}) setSkinImage(image, 0);
    }

    testing::ToolkitDouble& tk() { return platform.toolkit; }
    testing::FakeWindow& mainWindow() { return tk().windows[MainWindow]; }
    // Moves the double's window directly, as a drag by the user would: neither the stored position
    // nor the log changes.
    void placeMain(int x, int y) {
        mainWindow().x = x;
        mainWindow().y = y;
    }
    std::pair<int, int> mainAt() { return {mainWindow().x, mainWindow().y}; }

    TestPlatform platform;
};

// One starting place, with the positions expected after the first and the second call of
// clampWindow.
struct ClampCase {
    const char* what;
    int x, y;
    WindowState shown;
    int64_t musicActive;
    std::pair<int, int> afterFirst, afterSecond;
};

// The position watch calls clampWindow once per pass; two passes show the two-step corrections.
TEST_F(Placement, ClampBringsTheWindowBackOnePassAtATime) {
    // The monitor is 1280 by 1024. Past the right edge the window goes to 1280 - 688 - 8 = 584,
    // past the bottom to 1024 - 149 - 50 = 825, and at the left or top to 5. Ending exactly on the
    // right edge, 592 + 688 = 1280, is still inside. When both directions are off, the first pass
    // corrects only the vertical one, so (-20, -10) becomes (-20, 5) and then (5, 5).
    const ClampCase cases[] = {
        {"inside", 300, 300, WindowState::Normal, 1, {300, 300}, {300, 300}},
        {"off the left edge", -30, 300, WindowState::Normal, 1, {5, 300}, {5, 300}},
        {"off the right edge", 700, 300, WindowState::Normal, 1, {1280 - 688 - 8, 300}, {584, 300}},
        {"right edge exactly", 1280 - 688, 300, WindowState::Normal, 1, {592, 300}, {592, 300}},
        {"top at 0", 300, 0, WindowState::Normal, 1, {300, 5}, {300, 5}},
        {"off the bottom", 300, 900, WindowState::Normal, 1, {300, 1024 - 149 - 50}, {300, 825}},
        {"off top and left", -20, -10, WindowState::Normal, 1, {-20, 5}, {5, 5}},
        {"off bottom and right", 900, 950, WindowState::Normal, 1, {900, 825}, {584, 825}},
        {"minimised", -30, -30, WindowState::Minimised, 1, {-30, -30}, {-30, -30}},
        {"maximised", -4, -4, WindowState::Maximised, 1, {-4, -4}, {-4, -4}},
        {"no song open", -30, -30, WindowState::Normal, 0, {-30, -30}, {-30, -30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        placeMain(c.x, c.y);
        mainWindow().state = c.shown;
        state().musicActive = c.musicActive;
        state().placementCount = 0;
        clampWindow();
        EXPECT_EQ(mainAt(), c.afterFirst);
        clampWindow();
        EXPECT_EQ(mainAt(), c.afterSecond);
        EXPECT_EQ(mainWindow().width, 688);
        EXPECT_EQ(mainWindow().height, 149);
        // The count rises on every call while a song is open, even when the window is minimised or
        // needs no move.
        EXPECT_EQ(state().placementCount, c.musicActive ? 2 : 0);
    }
}

TEST_F(Placement, Screen2WithOneMonitorGoesHalfOffScreenAndScreen1BringsItBack) {
    placeMain(300, 300);
    onScreen2Button();
    // The result is what centring on a monitor of zero size gives; whole-number division turns
    // -149 / 2 into -74.
    EXPECT_EQ(mainAt(), std::make_pair(-688 / 2, -149 / 2));
    EXPECT_EQ(state().desktopIndex, 1);

    // The position watch's next calls leave it there while the second monitor is chosen.
    clampWindow();
    clampWindow();
    EXPECT_EQ(mainAt(), std::make_pair(-344, -74));

    onScreen1Button();
    EXPECT_EQ(state().desktopIndex, 0);
    // Back on the first monitor the window is centred, at (296, 437), and does not return to its
    // old place at (300, 300).
    EXPECT_EQ(mainAt(), std::make_pair((1280 - 688) / 2, (1024 - 149) / 2));
    EXPECT_EQ(mainWindow().width, 688);
}

TEST_F(Placement, Screen2CentresOnTheSecondMonitorOnceASongIsOpen) {
    tk().monitors.push_back({1280, 0, 1920, 1080});
    state().musicActive = 0;
    placeMain(300, 300);
    // Without a song the button only records the choice. The first clampWindow call after a song
    // opens carries it out: 616 + 1280 = 1896 across and 465 down.
    onScreen2Button();
    EXPECT_EQ(mainAt(), std::make_pair(300, 300)) << "nothing moves without a song";

    state().musicActive = 1;
    clampWindow();
    EXPECT_EQ(mainAt(), std::make_pair((1920 - 688) / 2 + 1280, (1080 - 149) / 2));

    // Dragged elsewhere on the second monitor afterwards, it stays where the user put it.
    placeMain(2000, 20);
    clampWindow();
    EXPECT_EQ(mainAt(), std::make_pair(2000, 20));
}

struct ModeCase {
    const char* what;
    int monitorHeight, top;
    int expectedTop;
};

// The lift is 50 pixels. The table puts the limit between 600 and 601 on a 900-high monitor: 601
// already moves, although 601 + 265 = 866 would still fit.
TEST_F(Placement, AdvancedViewMovesUpOnlyWhenTheMonitorIsTooShort) {
    const ModeCase cases[] = {
        {"650 on 900 moves up", 900, 650, 600},
        {"600 on 900 stays", 900, 600, 600},
        {"601 on 900 moves up", 900, 601, 551},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tk().monitors = {{0, 0, 1440, c.monitorHeight}};
        state().advancedMode = 0;
        placeMain(200, c.top);
        // The stored position is kept equal to the window's real one, as the position watch would
        // have left it.
        state().windowX = 200;
        state().windowY = c.top;
        switchViewMode();
        EXPECT_EQ(mainAt(), std::make_pair(200, c.expectedTop));
        EXPECT_EQ(mainWindow().width, 688);
        EXPECT_EQ(mainWindow().height, 265);
        const auto& list = tk().controls[PlaylistList];
        EXPECT_EQ((std::array<int, 4>{list.x, list.y, list.w, list.h}), (std::array<int, 4>{490, 10, 185, 250}));
        EXPECT_EQ(tk().controls[ModeButton].image, handleOf(ImageAdvanced));
        EXPECT_EQ(tk().controls[ModeButton].tooltip, "Orlina Mode");
        EXPECT_EQ(state().advancedMode, 1);
        EXPECT_EQ(tk().lastLogMatching("repaintWindow"), "repaintWindow 0");
    }
}

TEST_F(Placement, CompactViewKeepsTheLiftedPosition) {
    tk().monitors = {{0, 0, 1440, 900}};
    placeMain(200, 650);
    state().windowX = 200;
    state().windowY = 650;
    switchViewMode();
    // The position watch of the next pass takes the new top into the state.
    state().windowY = mainWindow().y;
    // Going back to the compact view changes the height from 265 to 149 but does not undo the
    // lift: the top stays at 600 and does not return to 650.
    switchViewMode();
    EXPECT_EQ(mainAt(), std::make_pair(200, 600));
    EXPECT_EQ(mainWindow().height, 149);
    EXPECT_EQ(tk().controls[PlaylistList].h, 135);
    EXPECT_EQ(tk().controls[PlaylistList].w, 185);
    EXPECT_EQ(tk().controls[ModeButton].image, handleOf(ImageCompact));
    EXPECT_EQ(tk().controls[ModeButton].tooltip, "Advance Mode");
    EXPECT_EQ(state().advancedMode, 0);
}

TEST_F(Placement, ModeSwitchWithoutAnActiveWindowStillSwitches) {
    // With no active window the move, the resize and the repaint are skipped, while the list, the
    // button image and advancedMode still change. The stored position differs from the real one,
    // so an unwanted move would show.
    tk().active = -1;
    state().windowX = 10;
    state().windowY = 20;
    switchViewMode();
    EXPECT_EQ(mainAt(), std::make_pair(300, 300));
    EXPECT_EQ(mainWindow().height, 149);
    EXPECT_EQ(tk().lastLogMatching("repaintWindow"), "");
    EXPECT_EQ(tk().controls[PlaylistList].h, 250);
    EXPECT_EQ(tk().controls[ModeButton].image, handleOf(ImageAdvanced));
    EXPECT_EQ(state().advancedMode, 1);
}

TEST_F(Placement, OnTopTogglesTheBandAndThePin) {
    toggleOnTop();
    EXPECT_TRUE(mainWindow().topmost);
    EXPECT_EQ(state().onTop, 1);
    EXPECT_EQ(tk().controls[OnTopButton].image, handleOf(ImageOnTop));
    EXPECT_EQ(mainAt(), std::make_pair(300, 300));

    toggleOnTop();
    EXPECT_FALSE(mainWindow().topmost);
    EXPECT_EQ(state().onTop, 0);
    EXPECT_EQ(tk().controls[OnTopButton].image, handleOf(ImageNotOnTop));
    // The whole log is compared, so each toggle makes exactly these two calls and no move or
    // repaint. The handles appear in decimal: 0x5000 + 30 is 20510 and 0x5000 + 22 is 20502.
    EXPECT_EQ(tk().log, (std::vector<std::string>{"setTopmost 0 1", "setImage 36 " + std::to_string(handleOf(30)),
                                                   "setTopmost 0 0", "setImage 36 " + std::to_string(handleOf(22))}));
}

TEST_F(Placement, CentringUsesTheInnerSizeWhateverTheView) {
    // The height is set by hand to that of the advanced view, so the top must come out as (1024 -
    // 265) / 2 = 379; a fixed 149 would give 437.
    mainWindow().height = 265;
    placeMain(0, 0);
    centerWindow();
    EXPECT_EQ(mainAt(), std::make_pair((1280 - 688) / 2, (1024 - 265) / 2));
    EXPECT_EQ(mainWindow().height, 265);
}

}  // namespace
}  // namespace orlina
