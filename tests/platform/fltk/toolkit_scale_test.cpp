// The FLTK toolkit at display scale 2, under Xvfb without a window manager: the player's own
// pixels go in, twice as many land on the X server, and what the toolkit reports comes back in
// the player's own pixels. Pictures come from their double-size drawings where there are some.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

#include "core/controls.h"
#include "platform/fltk/fltk_toolkit.h"
#include "platform/linux/display_scale.h"
#include "platform/toolkit.h"
#include "tests/fixtures/image_fixtures.h"
#include "tests/platform/fltk/toolkit_gui_support.h"

namespace orlina::testing {
namespace {

// The scale is decided once in a process, at its first use: set before any test runs.
const bool scaleAsked = setenv("ORLINA_SCALE", "2", 1) == 0;

constexpr uint32_t FixedStyle = StyleCaption | StyleSysMenu | StyleMinimizeBox;
constexpr int Win = MainWindow;

class ToolkitScaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scaleAsked);
        ASSERT_TRUE(displayAvailable());
        ASSERT_EQ(displayScale(), 2);
    }
    FltkToolkit tk;
    XProbe x;
};

TEST_F(ToolkitScaleTest, WindowsDoubleOnTheScreenAndReportThePlayersPixels) {
    ASSERT_TRUE(tk.openWindow(Win, 100, 120, 300, 150, "scaled", FixedStyle));
    settle(tk);
    const unsigned long xid = tk.windowHandle(Win);
    Rect client = x.clientRect(xid);
    EXPECT_EQ(client.x, 200);
    EXPECT_EQ(client.y, 240);
    EXPECT_EQ(client.w, 600);
    EXPECT_EQ(client.h, 300);
    EXPECT_EQ(tk.windowX(Win), 100);
    EXPECT_EQ(tk.windowY(Win), 120);
    EXPECT_EQ(tk.windowWidth(Win), 300);
    EXPECT_EQ(tk.windowHeight(Win), 150);

    // Moved by the user to places between two of the player's pixels: reported at the one to
    // the left and above, also off the screen's left edge.
    struct Move {
        int x, y;
        int logicalX, logicalY;
    } moves[] = {{301, 201, 150, 100}, {-3, 40, -2, 20}, {-4, -1, -2, -1}};
    for (const Move& m : moves) {
        SCOPED_TRACE(std::to_string(m.x) + "," + std::to_string(m.y));
        ASSERT_TRUE(xdotool("windowmove " + std::to_string(xid) + " " + std::to_string(m.x) + " " + std::to_string(m.y)));
        settle(tk, 300);
        EXPECT_EQ(tk.windowX(Win), m.logicalX);
        EXPECT_EQ(tk.windowY(Win), m.logicalY);
    }

    // Resized from code: kept values, and a position given back as it was read, stay exactly
    // where the X server has them, between two of the player's pixels too.
    tk.resizeWindow(Win, KeepValue, KeepValue, 320, KeepValue);
    settle(tk);
    client = x.clientRect(xid);
    EXPECT_EQ(client.x, -4);
    EXPECT_EQ(client.y, -1);
    EXPECT_EQ(client.w, 640);
    EXPECT_EQ(client.h, 300);
    ASSERT_TRUE(xdotool("windowmove " + std::to_string(xid) + " 301 201"));
    settle(tk, 300);
    tk.resizeWindow(Win, tk.windowX(Win), tk.windowY(Win), 330, KeepValue);
    settle(tk);
    client = x.clientRect(xid);
    EXPECT_EQ(client.x, 301);
    EXPECT_EQ(client.y, 201);
    EXPECT_EQ(client.w, 660);
    tk.resizeWindow(Win, 10, 20, KeepValue, 100);
    settle(tk);
    client = x.clientRect(xid);
    EXPECT_EQ(client.x, 20);
    EXPECT_EQ(client.y, 40);
    EXPECT_EQ(client.h, 200);
    EXPECT_EQ(tk.windowHeight(Win), 100);

    // The harness's screen of 1280x1024 is 640x512 of the player's pixels.
    const MonitorRect screen = tk.monitor(0);
    EXPECT_EQ(screen.width, 640);
    EXPECT_EQ(screen.height, 512);
}

TEST_F(ToolkitScaleTest, PicturesComeFromTheirDoubleSizeDrawingElseWithPixelsDoubled) {
    // A 2x2 red picture whose double-size drawing is 4x4 blue, and a 2x2 green one that has none.
    const Bytes red = encodePngRgba(makePicture(2, 2, [](int, int) { return Rgba{220, 20, 20, 255}; }));
    const Bytes blue = encodePngRgba(makePicture(4, 4, [](int, int) { return Rgba{20, 20, 220, 255}; }));
    const Bytes green = encodePngRgba(makePicture(2, 2, [](int, int) { return Rgba{20, 200, 20, 255}; }));
    tk.setDoubleSizeImages([&](const unsigned char* data, size_t) {
        return data == red.data() ? std::pair{blue.data(), blue.size()} : std::pair{nullptr, size_t{0}};
    });
    ASSERT_TRUE(tk.openWindow(Win, 50, 50, 100, 60, "pictures", FixedStyle));
    tk.setWindowColor(Win, 0xFFFFFF);
    const uint64_t sharp = tk.decodeImage(1, red.data(), red.size());
    const uint64_t doubled = tk.decodeImage(2, green.data(), green.size());
    ASSERT_NE(sharp, 0u);
    ASSERT_NE(doubled, 0u);
    tk.createImage(1, 10, 10, 2, 2, sharp);
    tk.createImage(2, 20, 10, 2, 2, doubled);
    settle(tk, 300);
    // The window's client area starts at 100,100 on the screen; each picture covers 4x4 there.
    EXPECT_EQ(x.pixel(100 + 20, 100 + 20), 0x1414DCu) << "the double-size drawing, top left";
    EXPECT_EQ(x.pixel(100 + 23, 100 + 23), 0x1414DCu) << "the double-size drawing, bottom right";
    EXPECT_EQ(x.pixel(100 + 24, 100 + 20), 0xFFFFFFu) << "beside it, the window";
    EXPECT_EQ(x.pixel(100 + 40, 100 + 20), 0x14C814u) << "the doubled picture, top left";
    EXPECT_EQ(x.pixel(100 + 43, 100 + 23), 0x14C814u) << "the doubled picture, bottom right";
    EXPECT_EQ(x.pixel(100 + 40, 100 + 24), 0xFFFFFFu) << "below it, the window";
}

TEST_F(ToolkitScaleTest, FontsAndDrawnTextsDouble) {
    ASSERT_TRUE(tk.loadFont(1, "arial", 8, 0));
    EXPECT_EQ(tk.fontOf(1).second, 22) << "8 pt is 11 of the player's pixels, 22 on the screen";
    ASSERT_TRUE(tk.openWindow(Win, 50, 50, 200, 60, "texts", FixedStyle));
    tk.setWindowColor(Win, 0xFFFFFF);
    tk.drawText(Win, 10, 10, "MMMM", 1, 0x000000, 0xFF0000);
    settle(tk, 300);
    // The text's red cell starts at 10,10 of the player's pixels, 20,20 of the screen's, and is
    // as high as the doubled font: more than 22 pixels down it is still red.
    EXPECT_EQ(x.pixel(100 + 18, 100 + 18), 0xFFFFFFu) << "before the cell";
    EXPECT_EQ(x.pixel(100 + 20, 100 + 20), 0xFF0000u) << "the cell's corner";
    EXPECT_EQ(x.pixel(100 + 20, 100 + 20 + 22), 0xFF0000u) << "the cell's left edge, a whole font size down";
}

}  // namespace
}  // namespace orlina::testing
