/*
 * Builds the main window on the toolkit double and compares what the double recorded with the
 * expected layout. The fixture fills every skin slot and the stored window position first, because
 * buildMainWindow reads both. The tests then look at the window itself, the creation order,
 * sampled control rows, images, colours and tooltips. The last one makes the window fail to open
 * and expects no controls at all. A change to the layout usually has to be repeated in several of
 * these tables.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/controls.h"
#include "core/player_state.h"
#include "platform/toolkit.h"
#include "tests/doubles/simple_doubles.h"
#include "ui/main_window.h"
#include "ui/skin_images.h"

namespace orlina {
namespace {

using testing::ControlKind;
using testing::FakeControl;
using testing::TestPlatform;

// Distinct handles per image number, so that a control showing the wrong picture is seen.
uint64_t handleOf(int image) { return 0x5000 + static_cast<uint64_t>(image); }

// Every slot gets its own handle before the build and is set back to 0 afterwards, since the skin
// table outlives the fixture.
struct MainWindowTest : ::testing::Test {
    TestPlatform p;
    void SetUp() override {
        for (int n = 0; n < SkinImageSlots; ++n) setSkinImage(n, handleOf(n));
        state().windowX = 400;
        state().windowY = 440;
    }
    void TearDown() override {
        for (int n = 0; n < SkinImageSlots; ++n) setSkinImage(n, 0);
    }
    // at() throws on a number that was not created, where operator[] would quietly add an empty
    // control and spoil the counts taken over the map.
    const FakeControl& control(int number) { return p.toolkit.controls.at(number); }
};

TEST_F(MainWindowTest, OpensTheFixedSizeWindowAtTheStoredPlace) {
    state().windowX = 123;
    // A negative position has to pass through unchanged; building the window does not move it onto
    // the screen.
    state().windowY = -7;
    buildMainWindow();
    ASSERT_EQ(p.toolkit.windows.count(MainWindow), 1u);
    const auto& w = p.toolkit.windows.at(MainWindow);
    EXPECT_EQ(w.x, 123);
    EXPECT_EQ(w.y, -7);
    EXPECT_EQ(w.width, 688);
    EXPECT_EQ(w.height, 149);
    EXPECT_EQ(w.title, "Korvane Orlina Player");
    EXPECT_EQ(w.style, StyleCaption | StyleSysMenu | StyleMinimizeBox);
    EXPECT_EQ(w.style & StyleSizeBorder, 0u);
    EXPECT_EQ(w.color, rgb(240, 240, 240));
}

TEST_F(MainWindowTest, CreatesTheControlsInTableOrderOnTheMainWindow) {
    buildMainWindow();
    // The whole list is compared, so a missing, extra or repeated control fails as well as a
    // changed order. It holds 48 numbers, and a new control must be inserted at the place where it
    // is created.
    const std::vector<int> expected = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 15, 17, 40, 42,
                                       20, 18, 24, 33, 39, 36, 44, 55, 56, 23, 19, 12, 13, 14, 28, 29,
                                       30, 34, 35, 31, 26, 27, 32, 47, 49, 50, 51, 52, 48, 43, 45, 46};
    EXPECT_EQ(p.toolkit.creationOrder, expected);
    for (const auto& [number, c] : p.toolkit.controls) EXPECT_EQ(c.window, MainWindow) << number;
}

// The three flags default to false, so a row names them only when it needs one; to reach numeric
// it must also spell out vertical and readOnly.
struct Row {
    int number;
    ControlKind kind;
    int x, y, w, h;
    int64_t min, max;
    std::string text;
    bool vertical = false, readOnly = false, numeric = false;
};

TEST_F(MainWindowTest, SampledRowsHaveTheirKindPlaceSizeRangeAndText) {
    buildMainWindow();
    // The rows with y at 150 or more lie below the 149-high window that is built here.
    // PositionSlider and PositionBar are expected with the empty range 0 to 0. Kinds without a
    // range also carry 0 and 0, so the same comparisons serve for every row.
    const Row rows[] = {
        {MainFrame, ControlKind::Frame, 1, 5, 436, 141, 0, 0, ""},
        {SystemVolumeFrame, ControlKind::Frame, 440, 0, 42, 146, 0, 0, "GVol"},
        {InfoText, ControlKind::Text, 30, 20, 340, 50, 0, 0, ""},
        {PositionSlider, ControlKind::Slider, 20, 80, 360, 20, 0, 0, ""},
        {SongVolumeSlider, ControlKind::Slider, 400, 40, 20, 75, 0, 100, "", true},
        {SystemVolumeSlider, ControlKind::Slider, 450, 40, 20, 100, 0, 100, "", true},
        {MuteButton, ControlKind::Image, 395, 120, 24, 24, 0, 0, ""},
        {ModeButton, ControlKind::Image, 1, 122, 16, 16, 0, 0, ""},
        {AdvancedBanner, ControlKind::Image, 441, 154, 40, 106, 0, 0, ""},
        {RepeatCheck, ControlKind::CheckBox, 106, 118, 16, 24, 0, 0, ""},
        {VolumeText, ControlKind::Text, 373, 15, 60, 30, 0, 0, ""},
        {SongSpeedLabel, ControlKind::Text, 6, 210, 60, 16, 0, 0, "SongSpeed"},
        {StepSpin, ControlKind::Spin, 150, 180, 35, 20, 1, 10, "", false, true, true},
        {SpeedSpin, ControlKind::Spin, 10, 230, 45, 20, 0, 190, "", false, false, true},
        {RepeatBSpin, ControlKind::Spin, 76, 180, 68, 20, 0, 120, "", false, true, true},
        {FadeOutCheck, ControlKind::CheckBox, 250, 230, 60, 25, 0, 0, "FadeOut"},
        {SpecialFrame, ControlKind::Frame, 240, 150, 180, 110, 0, 0, "Special"},
        {SpeedSlider, ControlKind::Slider, 60, 230, 100, 20, 0, 200, ""},
        {PlaylistList, ControlKind::List, 490, 10, 185, 135, 0, 0, ""},
        {PositionBar, ControlKind::Progress, 28, 74, 345, 10, 0, 0, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("control " + std::to_string(r.number));
        // Stops the test with the control's number in the trace before control() could throw.
        ASSERT_EQ(p.toolkit.controls.count(r.number), 1u);
        const FakeControl& c = control(r.number);
        EXPECT_EQ(c.kind, r.kind);
        EXPECT_EQ(c.x, r.x);
        EXPECT_EQ(c.y, r.y);
        EXPECT_EQ(c.w, r.w);
        EXPECT_EQ(c.h, r.h);
        EXPECT_EQ(c.min, r.min);
        EXPECT_EQ(c.max, r.max);
        EXPECT_EQ(c.vertical, r.vertical);
        EXPECT_EQ(c.readOnly, r.readOnly);
        EXPECT_EQ(c.numeric, r.numeric);
        // A spin box's text is its value; the double writes that, the player writes no caption.
        if (r.kind != ControlKind::Spin) {
            EXPECT_EQ(c.text, r.text);
        }
    }
}

// The pictures are those of the starting state, such as not muted, not on top and the compact
// view.
TEST_F(MainWindowTest, ImageControlsShowTheirSkinImages) {
    buildMainWindow();
    const std::pair<int, int> shown[] = {
        {PlayButton, ImagePlay},         {PauseButton, ImagePause},       {StopButton, ImageStop},
        {RewindButton, ImageRewind},     {ForwardButton, ImageForward},   {LoadMusicButton, ImageLoad},
        {MuteButton, ImageNotMuted},     {NextButton, ImageNext},         {AutoNextButton, ImageAutoNext},
        {FormatBadge, ImageVbr},         {AboutButton, ImageAbout},       {PreviousButton, ImagePrevious},
        {ModeButton, ImageCompact},      {AdvancedBanner, ImageAdvancedBanner},
        {RepeatButton, ImageRepeat},     {OnTopButton, ImageNotOnTop},    {LoadMovieButton, ImageLoadMovie},
        {Screen1Button, ImageScreen1},   {Screen2Button, ImageScreen2},
    };
    // Counting the image controls closes the gap a table leaves: with 19 pairs listed, a twentieth
    // image control fails here until it gets its own pair.
    int imageControls = 0;
    for (const auto& [number, c] : p.toolkit.controls)
        if (c.kind == ControlKind::Image) ++imageControls;
    EXPECT_EQ(imageControls, static_cast<int>(std::size(shown)));
    for (const auto& [number, image] : shown) EXPECT_EQ(control(number).image, handleOf(image)) << number;
}

TEST_F(MainWindowTest, ColoursOfTheListAndThePositionBar) {
    buildMainWindow();
    const FakeControl& list = control(PlaylistList);
    // The flags tell a colour that was set from one that merely equals the field's initial value.
    // This matters most for the text, whose expected colour is black.
    EXPECT_TRUE(list.backColorSet);
    EXPECT_EQ(list.backColor, rgb(240, 240, 240));
    EXPECT_TRUE(list.textColorSet);
    EXPECT_EQ(list.textColor, rgb(0, 0, 0));
    EXPECT_TRUE(control(PositionBar).textColorSet);
    EXPECT_EQ(control(PositionBar).textColor, rgb(166, 255, 0));
}

TEST_F(MainWindowTest, LaterTooltipsReplaceEarlierOnes) {
    buildMainWindow();
    const std::pair<int, const char*> tips[] = {
        {ModeButton, "Advance Modus"},
        {StepSpin, "EndMarker for the BRepeat Point"},
        {RepeatBSpin, "EndMarker for the BRepeat Point"},
        {StopButton, "Stopp"},
        {AutoNextCheck, "Play the next Track automatically"},
        {CenterCheck, "Allways Center the Orlina Player Window"},
        {XFadeCheck, "Cross fading from one Song to the next Song"},
    };
    for (const auto& [number, text] : tips) EXPECT_EQ(control(number).tooltip, text) << number;
    // A second tooltip on the same control replaces the first, so thirty rows leave 29 controls
    // with a text.
    int withTooltip = 0;
    for (const auto& [number, c] : p.toolkit.controls)
        if (!c.tooltip.empty()) ++withTooltip;
    EXPECT_EQ(withTooltip, 29);  // thirty rows, ModeButton twice
    EXPECT_TRUE(control(FormatBadge).tooltip.empty());
}

TEST_F(MainWindowTest, AWindowThatCannotOpenGetsNoControls) {
    // Another window is open, so controls made after the failed open would land on it.
    ASSERT_TRUE(p.toolkit.openWindow(AboutWindow, 0, 0, 300, 200, "Information", StyleCaption));
    p.toolkit.clearLog();
    // Set only after the About window is open, as that open would fail too.
    p.toolkit.failOpen = true;
    buildMainWindow();
    EXPECT_TRUE(p.toolkit.controls.empty());
    EXPECT_EQ(p.toolkit.windows.count(MainWindow), 0u);
    // The one entry is the failed attempt itself, with the position from SetUp. Any control,
    // colour or tooltip call after it would add another entry.
    ASSERT_EQ(p.toolkit.log.size(), 1u);
    EXPECT_EQ(p.toolkit.log[0].rfind("openWindow 0 400 440 688 149 ", 0), 0u);
}

}  // namespace
}  // namespace orlina
