// Texts drawn onto a window stay through repaints, newer ones above older ones, in the fonts the
// player names: Liberation Sans and Liberation Sans Narrow, never a fallback face.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xft/Xft.h>

#include <string>

#include "core/controls.h"
#include "platform/fltk/fltk_toolkit.h"
#include "platform/toolkit.h"
#include "tests/platform/fltk/toolkit_gui_support.h"

// FLTK's current Xft font; exported, declared only for FLTK's own sources.
extern FL_EXPORT void* fl_xftfont;

namespace orlina::testing {
namespace {

constexpr int WinX = 200, WinY = 150;

class ToolkitDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(displayAvailable());
        ASSERT_TRUE(tk.openWindow(MainWindow, WinX, WinY, 400, 120, "drawing", StyleCaption));
        tk.setWindowColor(MainWindow, WindowGrey);
        tk.loadFont(FontInfo, "arial", 8, 0);
        tk.loadFont(FontBanner, "arialnarrow", 8, FontItalic);
        settle(tk);
    }
    // A client pixel as the screen shows it.
    uint32_t at(int x, int y) { return probe.pixel(WinX + x, WinY + y); }

    FltkToolkit tk;
    XProbe probe;
};

TEST_F(ToolkitDrawingTest, DrawnTextSurvivesRepaints) {
    // The text begins with a space: the first pixels of its cell are background.
    tk.drawText(MainWindow, 170, 1, " PAUSED! ", FontBanner, White, Red);
    settle(tk);
    EXPECT_EQ(at(171, 3), 0xFF0000u);
    EXPECT_EQ(at(165, 3), 0xF0F0F0u) << "nothing left of the text's cell";

    struct Case {
        const char* what;
        std::function<void()> repaint;
    } cases[] = {
        {"window repaint", [&] { tk.repaintWindow(MainWindow); }},
        {"a control created under the text", [&] { tk.createProgress(PositionBar, 160, 0, 100, 10, 0, 100); }},
        {"the control under it changes", [&] { tk.setState(PositionBar, 60); }},
        {"another window covered it", [&] {
             tk.openWindow(AboutWindow, WinX + 150, WinY, 100, 50, "cover", StyleCaption);
             settle(tk);
             tk.closeWindow(AboutWindow);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.repaint();
        settle(tk);
        EXPECT_EQ(at(171, 3), 0xFF0000u);
    }
}

TEST_F(ToolkitDrawingTest, NewerTextCoversOlderWhereTheyOverlap) {
    tk.drawText(MainWindow, 170, 1, " STOPPED! ", FontBanner, White, Red);
    tk.drawText(MainWindow, 170, 1, " FileInfo: ", FontInfo, Blue, Green);
    settle(tk);
    EXPECT_EQ(at(171, 3), 0x00FF00u) << "the newer text's background";
    tk.repaintWindow(MainWindow);
    settle(tk);
    EXPECT_EQ(at(171, 3), 0x00FF00u) << "still on top after a repaint";

    // A narrower text leaves what lies beyond its right end.
    tk.drawText(MainWindow, 20, 60, "                              ", FontInfo, Blue, Red);
    tk.drawText(MainWindow, 20, 60, " ", FontInfo, Blue, Green);
    settle(tk);
    EXPECT_EQ(at(21, 62), 0x00FF00u);
    EXPECT_EQ(at(60, 62), 0xFF0000u);
}

TEST_F(ToolkitDrawingTest, TextsGoWithTheirWindow) {
    tk.drawText(MainWindow, 10, 10, "  x  ", FontInfo, Blue, Red);
    tk.drawText(AboutWindow, 10, 10, "nowhere", FontInfo, Blue, Red);  // no such window: nothing
    settle(tk);
    EXPECT_EQ(at(11, 12), 0xFF0000u);
    ASSERT_TRUE(tk.openWindow(MainWindow, WinX, WinY, 400, 120, "again", StyleCaption));
    tk.setWindowColor(MainWindow, WindowGrey);
    settle(tk);
    EXPECT_EQ(at(11, 12), 0xF0F0F0u) << "a new window starts clean";
}

TEST_F(ToolkitDrawingTest, ControlColoursShow) {
    tk.createProgress(PositionBar, 20, 80, 200, 10, 0, 100);
    tk.setTextColor(PositionBar, rgb(166, 255, 0));
    tk.setState(PositionBar, 50);
    tk.createList(PlaylistList, 250, 10, 140, 100);
    tk.setBackColor(PlaylistList, rgb(10, 20, 30));
    settle(tk);
    EXPECT_EQ(at(60, 85), 0xA6FF00u) << "the progress bar's bar";
    EXPECT_NE(at(200, 85), 0xA6FF00u) << "beyond the state the bar is empty";
    EXPECT_EQ(at(320, 60), 0x0A141Eu) << "the list's background";
}

// The family and slant fontconfig gave FLTK for a loaded font.
struct Resolved {
    std::string family;
    int slant = -1, pixels = 0;
};

Resolved resolve(FltkToolkit& tk, int font) {
    auto [face, size] = tk.fontOf(font);
    fl_font(face, size);
    Resolved r;
    auto* xft = static_cast<XftFont*>(fl_xftfont);
    if (!xft) return r;
    FcChar8* family = nullptr;
    if (FcPatternGetString(xft->pattern, FC_FAMILY, 0, &family) == FcResultMatch)
        r.family = reinterpret_cast<char*>(family);
    FcPatternGetInteger(xft->pattern, FC_SLANT, 0, &r.slant);
    r.pixels = size;
    return r;
}

TEST_F(ToolkitDrawingTest, FontsResolveToTheLiberationFaces) {
    tk.loadFont(FontListCount, "arialnarrow", 5, FontItalic);
    tk.loadFont(20, "arial", 10, FontBold | FontItalic);
    tk.loadFont(21, "NoSuchFaceAnywhere", 8, 0);
    struct Case {
        int font;
        const char* family;
        int slant, pixels;
    } cases[] = {
        {FontInfo, "Liberation Sans", FC_SLANT_ROMAN, 11},
        {FontListCount, "Liberation Sans Narrow", FC_SLANT_ITALIC, 7},
        {FontBanner, "Liberation Sans Narrow", FC_SLANT_ITALIC, 11},
        {20, "Liberation Sans", FC_SLANT_ITALIC, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        const Resolved r = resolve(tk, c.font);
        EXPECT_EQ(r.family, c.family);
        EXPECT_EQ(r.slant, c.slant);
        EXPECT_EQ(r.pixels, c.pixels) << "points at 96 dots per inch";
    }
    // The check can tell: a face that is not there falls back to another family.
    EXPECT_NE(resolve(tk, 21).family, "NoSuchFaceAnywhere");
    EXPECT_EQ(tk.fontOf(99).second, 0) << "never loaded";
    EXPECT_FALSE(tk.loadFont(-1, "arial", 8, 0));
}

}  // namespace
}  // namespace orlina::testing
