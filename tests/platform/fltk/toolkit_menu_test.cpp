// The window's own right click and the popup menu on real FLTK windows under Xvfb, driven with
// xdotool: where a right click is the window's and where a control's, choices with the keys and
// the pointer, greyed rows, dismissing, and the menu closed for the program's end.
#include <gtest/gtest.h>

#include <FL/Fl.H>

#include <string>
#include <thread>
#include <vector>

#include "core/controls.h"
#include "platform/fltk/fltk_toolkit.h"
#include "platform/toolkit.h"
#include "tests/platform/fltk/toolkit_gui_support.h"

namespace orlina::testing {
namespace {

constexpr int WinX = 100, WinY = 100;
constexpr int Frame = 1, Slider = 2, Check = 3;

using Kind = MenuRow::Kind;

// The options menu's shape: a submenu of radio items, a greyed toggle, a toggle.
const std::vector<MenuRow> Rows = {
    {Kind::Submenu, "Gain"},      {Kind::Radio, "Off", true}, {Kind::Radio, "On & up"}, {Kind::SubmenuEnd, ""},
    {Kind::Toggle, "Greyed", true, false}, {Kind::Toggle, "Plain @ toggle"},
};

class ToolkitMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(displayAvailable());
        ASSERT_TRUE(tk.openWindow(MainWindow, WinX, WinY, 300, 200, "Menu", StyleCaption));
        tk.createFrame(Frame, 10, 10, 280, 180, "Frame");
        tk.createSlider(Slider, 20, 40, 200, 20, 0, 100, false);
        tk.createCheckBox(Check, 20, 80, 80, 24, "Check");
        settle(tk, 300);
    }
    std::string at(int x, int y) const { return std::to_string(WinX + x) + " " + std::to_string(WinY + y); }

    // Opens the rows at the pointer while a second hand runs xdotool with the steps once the
    // menu shows; returns the answer.
    int popupWith(const std::string& pointerAt, const std::vector<std::string>& steps) {
        EXPECT_TRUE(xdotool("mousemove " + pointerAt));
        std::thread hand([steps] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            for (const std::string& step : steps) xdotool(step);
        });
        const int chosen = tk.popupMenu(MainWindow, Rows);
        hand.join();
        settle(tk);
        return chosen;
    }

    FltkToolkit tk;
};

TEST_F(ToolkitMenuTest, RightClickWhereNoControlTakesItIsTheWindows) {
    const ToolkitEvent windowClick{WindowRightClickEvent, MainWindow, 0};
    struct Case {
        const char* where;
        int x, y;
        int button;
        std::vector<ToolkitEvent> expected;
    } cases[] = {
        {"the frame", 150, 150, 3, {windowClick}},
        {"the background outside the frame", 5, 195, 3, {windowClick}},
        {"a left click on the frame", 150, 150, 1, {}},
        // A check box takes any button as its click, as it always did.
        {"the check box", 30, 92, 3, {{ControlEvent, Check, EventLeftClick}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Interaction i = interact(tk, "mousemove " + at(c.x, c.y) + " click " + std::to_string(c.button),
                                 c.expected.size());
        EXPECT_TRUE(i.acted);
        EXPECT_EQ(i.events, c.expected);
    }
    // The slider takes a right click as a click of its own (and moves there), as before.
    Interaction slider = interact(tk, "mousemove " + at(150, 50) + " click 3", 1);
    ASSERT_FALSE(slider.events.empty());
    EXPECT_EQ(slider.events.front().code, ControlEvent);
}

TEST_F(ToolkitMenuTest, ChoicesWithTheKeysAndThePointer) {
    struct Case {
        const char* what;
        std::vector<std::string> steps;
        int chosen;
    } cases[] = {
        {"Escape", {"key Escape"}, -1},
        {"into the submenu, its second row", {"key Down Right Down Return"}, 2},
        {"down past the greyed row", {"key Down Down Return"}, 5},
        {"a click away from the menu", {"mousemove " + std::to_string(WinX + 280) + " 20 click 1"}, -1},
        // The menu's top-left corner is at the pointer: its last row is below the first two.
        {"the pointer on the last row", {"mousemove_relative 30 52 click 1"}, 5},
        {"the pointer on the greyed row", {"mousemove_relative 30 31 click 1", "key Escape"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(popupWith(at(150, 150), c.steps), c.chosen);
    }
}

TEST_F(ToolkitMenuTest, ClosingTheDialogsForTheEndDismissesAnOpenMenu) {
    EXPECT_TRUE(xdotool("mousemove " + at(150, 150)));
    // As the newer instance's message does: within the menu's own wait, on the main thread.
    Fl::add_timeout(0.5, [](void* toolkit) { static_cast<FltkToolkit*>(toolkit)->closeDialogs(); }, &tk);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(tk.popupMenu(MainWindow, Rows), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(tk.popupMenu(MainWindow, Rows), -1) << "no menu opens after the end began";
}

TEST_F(ToolkitMenuTest, AWindowAskedToCloseEndsTheMenuAndItsCloseIsQueued) {
    EXPECT_TRUE(xdotool("mousemove " + at(150, 150)));
    const unsigned long xid = tk.windowHandle(MainWindow);
    // What the close box, a taskbar's close or a desktop's close key sends, from another client.
    std::thread closer([xid] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        XProbe().requestClose(xid);
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(tk.popupMenu(MainWindow, Rows), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << "the menu held the close";
    closer.join();
    ToolkitEvent e = tk.pollEvent();
    EXPECT_EQ(e.code, CloseEvent);
    EXPECT_EQ(e.object, MainWindow);
}

// A right click and then a close, both queued before the loop opens the menu for the click.
TEST_F(ToolkitMenuTest, NoMenuOpensWhileACloseWaitsInTheQueue) {
    EXPECT_TRUE(xdotool("mousemove " + at(150, 150)));
    XProbe().requestClose(tk.windowHandle(MainWindow));
    // FLTK handles the request and the close is queued; nothing takes it yet.
    for (int i = 0; i < 30; ++i) {
        Fl::check();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A menu that opened anyway is dismissed after 4 s, so that the test fails instead of hanging.
    const auto dismiss = [](void* toolkit) { static_cast<FltkToolkit*>(toolkit)->closeDialogs(); };
    Fl::add_timeout(4.0, dismiss, &tk);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(tk.popupMenu(MainWindow, Rows), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << "the menu held the close";
    Fl::remove_timeout(dismiss, &tk);
    ToolkitEvent e = tk.pollEvent();
    EXPECT_EQ(e.code, CloseEvent);
    EXPECT_EQ(e.object, MainWindow);
}

TEST_F(ToolkitMenuTest, NoMenuForAWindowThatIsNotThere) { EXPECT_EQ(tk.popupMenu(AboutWindow, Rows), -1); }

}  // namespace
}  // namespace orlina::testing
