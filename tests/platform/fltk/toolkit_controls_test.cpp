// The controls of the FLTK toolkit under a real X server, clicked and typed at with xdotool:
// each interaction gives exactly the events the player's logic expects, and changes made from
// code give none.
#include <gtest/gtest.h>

#include <FL/fl_draw.H>

#include <functional>
#include <string>
#include <vector>

#include "platform/fltk/fltk_toolkit.h"
#include "platform/fltk/fltk_widgets.h"
#include "platform/toolkit.h"
#include "tests/fixtures/image_fixtures.h"
#include "tests/platform/fltk/toolkit_gui_support.h"

namespace orlina::testing {
namespace {

// Each fixture test opens one window with a set of controls, numbered by the enum and laid out by
// the Place constants. User actions go through act(), which passes xdotool arguments to interact()
// and returns the resulting events for comparison; values are then read back from the toolkit.
// Other tests call the toolkit directly and check that this gives no events, keeps values in range
// and tolerates unknown control numbers. Screen positions depend on the window origin below, so
// the window has to appear exactly there.
constexpr int Win = 3;
constexpr int WinX = 100, WinY = 120;
// These numbers identify the controls in toolkit calls and come back in the events. The tests also
// use 50 and 999 as numbers that no control has, so new entries must avoid them.
enum : int { Picture = 1, Check = 2, ReadOnlySpin = 3, EditSpin = 4, List = 5, Slider = 6, VSlider = 7, Bar = 8,
             Label = 9, Box = 10, Plain = 11 };

// Coordinates are relative to the window's client area; at() turns them into screen positions. The
// point (100, 60) has to stay free of controls, because clickAt() parks the pointer there and one
// test clicks it as empty space.
struct Place {
    int x, y, w, h;
};
constexpr Place PicturePlace{10, 10, 16, 16};  // asked 16 x 16, the picture is 18 x 18
constexpr Place CheckPlace{10, 40, 80, 24};
constexpr Place ReadOnlyPlace{10, 80, 60, 22};
constexpr Place EditPlace{10, 110, 60, 22};
constexpr Place ListPlace{150, 10, 150, 100};
constexpr Place SliderPlace{150, 130, 200, 20};
constexpr Place VSliderPlace{360, 10, 20, 120};
constexpr Place PlainPlace{10, 150, 24, 24};

// GoogleTest builds a new fixture for each test, so each starts with its own toolkit, window and
// control values. Within a test the state carries over from one step to the next.
class ToolkitControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so without a display no test
        // tries to click.
        ASSERT_TRUE(displayAvailable());
        ASSERT_TRUE(tk.openWindow(Win, WinX, WinY, 400, 260, "Controls", StyleCaption | StyleSysMenu));
        const Bytes png = encodePngRgba(makePicture(18, 18, [](int, int) { return Rgba{200, 30, 30, 255}; }));
        const uint64_t image = tk.decodeImage(0, png.data(), png.size());
        // Handle 0 means that decoding failed, so any other value will do.
        ASSERT_NE(image, 0u);
        tk.createImage(Picture, PicturePlace.x, PicturePlace.y, PicturePlace.w, PicturePlace.h, image);
        tk.createCheckBox(Check, CheckPlace.x, CheckPlace.y, CheckPlace.w, CheckPlace.h, "Check");
        // The read-only box runs from 1 to 10 and reads 1 until it is changed. That makes it easy
        // to tell from an unknown control, which reads 0.
        tk.createSpin(ReadOnlySpin, ReadOnlyPlace.x, ReadOnlyPlace.y, ReadOnlyPlace.w, ReadOnlyPlace.h, 1, 10, true, true);
        tk.createSpin(EditSpin, EditPlace.x, EditPlace.y, EditPlace.w, EditPlace.h, 0, 190, false, true);
        tk.createList(List, ListPlace.x, ListPlace.y, ListPlace.w, ListPlace.h);
        // The rows are numbered from 0 to 3. One holds an @ and one a lone Latin-1 byte, because
        // both need care when shown and must still read back unchanged.
        for (const char* row : {"one.mp3", "two@home.mp3", "Caf\xE9.mp3", "four.mp3"}) tk.addListItem(List, row);
        tk.createSlider(Slider, SliderPlace.x, SliderPlace.y, SliderPlace.w, SliderPlace.h, 0, 100, false);
        tk.createSlider(VSlider, VSliderPlace.x, VSliderPlace.y, VSliderPlace.w, VSliderPlace.h, 0, 100, true);
        tk.createProgress(Bar, 150, 160, 200, 10, 0, 1000);
        tk.createText(Label, 10, 200, 200, 40, "first\rsecond", false);
        tk.createFrame(Box, 220, 180, 170, 70, "Special");
        tk.createImage(Plain, PlainPlace.x, PlainPlace.y, PlainPlace.w, PlainPlace.h, image);
        // Whatever events opening the window produces are taken here and dropped, so they are not
        // counted as the result of a test's first action.
        settle(tk, 300);
    }

    // A point of the window's client area, on the screen.
    std::string at(int x, int y) const { return std::to_string(WinX + x) + " " + std::to_string(WinY + y); }
    // The pointer comes from an empty spot, so that FLTK never takes two separate clicks on the
    // same spot for a double click.
    std::string clickAt(int x, int y, const std::string& how = "click 1") const {
        // A click at (15, 15) becomes "mousemove 200 180 mousemove 115 135 click 1", since the
        // window's origin is added to both points.
        return "mousemove " + at(100, 60) + " mousemove " + at(x, y) + " " + how;
    }
    // The expected count is handed to interact(), and the caller still has to compare the returned
    // events. More may come back than expected, as the slider drag allows for.
    std::vector<ToolkitEvent> act(const std::string& xdotoolArguments, size_t expected) {
        Interaction i = interact(tk, xdotoolArguments, expected);
        EXPECT_TRUE(i.acted) << "xdotool " << xdotoolArguments;
        return i.events;
    }
    std::vector<ToolkitEvent> click(int x, int y, size_t expected, const std::string& how = "click 1") {
        return act(clickAt(x, y, how), expected);
    }
    // The height of a list row: FLTK's browser rows are one line of its text font.
    int rowHeight() {
        // fl_height() measures whichever font is current, so the list's font has to be selected
        // first.
        fl_font(fltk::ControlFont, fltk::ControlFontSize);
        return fl_height();
    }
    // With rows 16 pixels high, row 2 gives 10 + 3 + 32 + 8 = 53. A row past the end is allowed
    // and gives a point below the last item, which the test of clicks under the list uses.
    int rowCentre(int row) { return ListPlace.y + 3 + row * rowHeight() + rowHeight() / 2; }

    FltkToolkit tk;
};

ToolkitEvent control(int number, int type) { return ToolkitEvent{ControlEvent, number, type}; }

TEST_F(ToolkitControlsTest, EachInteractionGivesItsEvents) {
    const Place& P = PicturePlace;
    const int listX = ListPlace.x + 30;
    // The arrows sit at the right edge of the box, so this is x = 64, and the cases pick a point
    // near the top for up and near the bottom for down.
    const int arrowX = ReadOnlyPlace.x + ReadOnlyPlace.w - 6;
    // The order of the cases matters because they share one window. The row chosen in one case is
    // the selected row that the next cases click again, right-click and double-click.
    struct Case {
        const char* what;
        std::string hand;  // xdotool's part
        std::vector<ToolkitEvent> events;
    } cases[] = {
        {"left click on an image", clickAt(P.x + 5, P.y + 5), {control(Picture, EventLeftClick)}},
        {"right click on an image", clickAt(P.x + 5, P.y + 5, "click 3"), {control(Picture, EventRightClick)}},
        {"double click on an image", clickAt(P.x + 5, P.y + 5, "click --repeat 2 --delay 60 1"),
         {control(Picture, EventLeftClick), control(Picture, EventDoubleClick)}},
        // The picture is 18 x 18 although 16 x 16 was asked: its far corner is part of it.
        {"click on the grown part of an image", clickAt(P.x + 17, P.y + 17), {control(Picture, EventLeftClick)}},
        {"check box click", clickAt(CheckPlace.x + 8, CheckPlace.y + 12), {control(Check, EventLeftClick)}},
        {"spin up arrow", clickAt(arrowX, ReadOnlyPlace.y + 4), {control(ReadOnlySpin, EventSpinUp)}},
        {"spin down arrow", clickAt(arrowX, ReadOnlyPlace.y + ReadOnlyPlace.h - 4), {control(ReadOnlySpin, EventSpinDown)}},
        {"list row chosen", clickAt(listX, rowCentre(2)), {control(List, EventLeftClick)}},
        // A click on the row already selected is a click all the same: it restarts that row.
        {"chosen row clicked again", clickAt(listX, rowCentre(2)), {control(List, EventLeftClick)}},
        {"right click on the chosen row", clickAt(listX, rowCentre(2), "click 3"), {}},
        {"double click on the chosen row", clickAt(listX, rowCentre(2), "click --repeat 2 --delay 60 1"),
         {control(List, EventLeftClick), control(List, EventDoubleClick)}},
        {"double click on another row", clickAt(listX, rowCentre(0), "click --repeat 2 --delay 60 1"),
         {control(List, EventLeftClick), control(List, EventDoubleClick)}},
        {"click below the last row", clickAt(listX, rowCentre(5)), {}},
        {"click on empty window space", clickAt(100, 60), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Comparing whole vectors checks the number and order of the events as well as their kind.
        // A case with no events passes only if nothing arrives.
        EXPECT_EQ(act(c.hand, c.events.size()), c.events);
    }

    // This asks the window to close in place of a click on its close box. The toolkit must answer
    // with one event carrying the window's number and leave the window open.
    XProbe().requestClose(tk.windowHandle(Win));
    EXPECT_EQ(collectEvents(tk, 1), (std::vector<ToolkitEvent>{{CloseEvent, Win, 0}}));
    EXPECT_TRUE(tk.windowExists(Win)) << "the close box only reports; the player closes the window itself";
}

TEST_F(ToolkitControlsTest, StatesFollowTheUser) {
    click(CheckPlace.x + 8, CheckPlace.y + 12, 1);
    EXPECT_EQ(tk.state(Check), 1) << "a check box toggles itself";
    click(CheckPlace.x + 8, CheckPlace.y + 12, 1);
    EXPECT_EQ(tk.state(Check), 0);

    // Starting at 9, the first click reaches the maximum of 10 and the other two cannot raise it.
    // Three events are still expected, while the value stays at 10.
    tk.setState(ReadOnlySpin, 9);
    const std::string up = clickAt(ReadOnlyPlace.x + ReadOnlyPlace.w - 6, ReadOnlyPlace.y + 4);
    EXPECT_EQ(act(up + " sleep 0.05 " + up + " sleep 0.05 " + up, 3),
              std::vector<ToolkitEvent>(3, control(ReadOnlySpin, EventSpinUp)))
        << "the ends of the range are reported too";
    EXPECT_EQ(tk.state(ReadOnlySpin), 10) << "the value stays within the range";
    EXPECT_EQ(tk.text(ReadOnlySpin), "10");

    click(ListPlace.x + 30, rowCentre(3), 1);
    EXPECT_EQ(tk.state(List), 3) << "list rows count from 0";
    EXPECT_EQ(tk.text(List), "four.mp3");

    // The top end of a vertical slider is its maximum.
    click(VSliderPlace.x + 10, VSliderPlace.y + 2, 1);
    // The click lands 2 pixels from the end, and how close the value gets depends on the knob's
    // size, so the test asks for at least 90 and not for exactly 100.
    EXPECT_GE(tk.state(VSlider), 90);
    click(VSliderPlace.x + 10, VSliderPlace.y + VSliderPlace.h - 2, 1);
    EXPECT_LE(tk.state(VSlider), 10);
}

TEST_F(ToolkitControlsTest, SliderDragReportsEveryMove) {
    const int y = SliderPlace.y + SliderPlace.h / 2;
    std::vector<ToolkitEvent> events =
        act("mousemove " + at(SliderPlace.x + 3, y) + " mousedown 1 sleep 0.1 mousemove " + at(SliderPlace.x + 60, y) +
                " sleep 0.1 mousemove " + at(SliderPlace.x + 120, y) + " sleep 0.1 mousemove " +
                at(SliderPlace.x + SliderPlace.w - 2, y) + " sleep 0.1 mouseup 1",
            3);
    // The pointer makes three moves with the button held, from x + 3 to 60, 120 and 198. Further
    // events are accepted as long as they are of the same kind.
    EXPECT_GE(events.size(), 3u) << "one event per move while the knob is dragged";
    for (const ToolkitEvent& e : events) EXPECT_EQ(e, control(Slider, EventLeftClick));
    // The last move ends 2 pixels before the slider's right edge, hence a value near the maximum
    // of 100 and no exact one.
    EXPECT_GE(tk.state(Slider), 95);
}

TEST_F(ToolkitControlsTest, TypingIntoAnEditableSpinReportsEachChange) {
    // Clicking into the text gives it the keyboard focus and must not count as a change, so no
    // event is expected.
    click(EditPlace.x + 10, EditPlace.y + 10, 0);
    // Ctrl+A selects the old text, so the first digit replaces it. The box then shows 1, 15 and
    // 150, which makes three changes, each reported as EventLeftClick.
    EXPECT_EQ(act("key ctrl+a type --delay 40 150", 3), std::vector<ToolkitEvent>(3, control(EditSpin, EventLeftClick)));
    EXPECT_EQ(tk.state(EditSpin), 150) << "the value is the number the text shows";
    EXPECT_EQ(tk.text(EditSpin), "150");

    // The Up key acts like the upper arrow: it reports EventSpinUp and not the event used for
    // typed text.
    EXPECT_EQ(act("key Up", 1), std::vector<ToolkitEvent>{control(EditSpin, EventSpinUp)});
    EXPECT_EQ(tk.state(EditSpin), 151);

    // A read-only spin box takes no typing.
    click(ReadOnlyPlace.x + 10, ReadOnlyPlace.y + 10, 0);
    EXPECT_EQ(act("type --delay 40 77", 0), std::vector<ToolkitEvent>{});
    EXPECT_EQ(tk.state(ReadOnlySpin), 1);
}

TEST_F(ToolkitControlsTest, ChangesFromCodeGiveNoEvents) {
    tk.setState(Check, 1);
    tk.setState(ReadOnlySpin, 7);
    tk.setState(EditSpin, 100);
    // This text replaces the 100 set just before, which is why 120 is expected below.
    tk.setText(EditSpin, "120");
    tk.setState(List, 2);
    // The value 40 is set before the maximum drops to 50, so it still fits and is read back
    // unchanged.
    tk.setState(Slider, 40);
    tk.setMaximum(Slider, 50);
    tk.setState(VSlider, 99);
    tk.setState(Bar, 500);
    tk.setText(Label, "changed");
    tk.setImage(Picture, 0);
    // Row 2 is still selected when the list is emptied. Neither losing that selection nor choosing
    // the new row 0 may look like a click.
    tk.clearList(List);
    tk.addListItem(List, "again.mp3");
    tk.setState(List, 0);
    // Nothing is collected before this point, so one wait covers the calls above.
    EXPECT_EQ(settle(tk, 400), std::vector<ToolkitEvent>{});

    EXPECT_EQ(tk.state(Check), 1);
    EXPECT_EQ(tk.state(EditSpin), 120) << "a text that is a number sets the value";
    EXPECT_EQ(tk.state(Slider), 40);
    EXPECT_EQ(tk.state(VSlider), 99);
    EXPECT_EQ(tk.state(Bar), 500);
    EXPECT_EQ(tk.state(List), 0);
    EXPECT_EQ(tk.text(Label), "changed");
}

TEST_F(ToolkitControlsTest, ValuesFromCodeStayInTheirRanges) {
    // The cases run in order on the same controls and depend on it. The slider's maximum is 100 at
    // first, then 60 and finally 0, so a case that needs the full range must come before those
    // that lower it.
    struct Case {
        const char* what;
        std::function<void()> act;
        int control;
        int64_t state;
    } cases[] = {
        {"slider above its maximum", [&] { tk.setState(Slider, 250); }, Slider, 100},
        {"slider below its minimum", [&] { tk.setState(Slider, -5); }, Slider, 0},
        {"lower maximum pulls the slider in", [&] { tk.setState(Slider, 80); tk.setMaximum(Slider, 60); }, Slider, 60},
        {"slider with an empty range", [&] { tk.setMaximum(Slider, 0); tk.setState(Slider, 5); }, Slider, 0},
        {"progress above its maximum", [&] { tk.setState(Bar, 5000); }, Bar, 1000},
        {"list row past the end", [&] { tk.setState(List, 4); }, List, -1},
        {"list row -1 clears", [&] { tk.setState(List, 1); tk.setState(List, -1); }, List, -1},
        {"list cleared", [&] { tk.setState(List, 1); tk.clearList(List); }, List, -1},
        {"check box with 5", [&] { tk.setState(Check, 5); }, Check, 1},
        {"spin text that is not a number keeps the value", [&] { tk.setState(EditSpin, 42); tk.setText(EditSpin, "00:01:05"); },
         EditSpin, 42},
        {"spin value beyond the maximum from code", [&] { tk.setState(EditSpin, 200); }, EditSpin, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The state is read directly after the call, with no event loop run in between, so the
        // limits must take effect at once.
        c.act();
        EXPECT_EQ(tk.state(c.control), c.state);
    }
    // The last case set 200 although the box ends at 190. Values from code are kept in both number
    // and text here, unlike the slider and the progress bar, which are held to their limits.
    EXPECT_EQ(tk.text(EditSpin), "200");
}

TEST_F(ToolkitControlsTest, DisabledControlsStaySilent) {
    tk.setEnabled(Plain, false);
    EXPECT_FALSE(tk.enabled(Plain));
    EXPECT_EQ(click(PlainPlace.x + 5, PlainPlace.y + 5, 0), std::vector<ToolkitEvent>{});
    // The same click must work once the control is enabled again. This shows that the silence
    // before came from the disabled state and not from a click that missed.
    tk.setEnabled(Plain, true);
    EXPECT_EQ(click(PlainPlace.x + 5, PlainPlace.y + 5, 1), std::vector<ToolkitEvent>{control(Plain, EventLeftClick)});
}

TEST_F(ToolkitControlsTest, TextsAndListRowsReadBackAsGiven) {
    // The carriage return comes back as given, so the text is kept apart from the form that is
    // drawn, where it becomes a line break.
    EXPECT_EQ(tk.text(Label), "first\rsecond");
    EXPECT_EQ(tk.text(Box), "Special");
    EXPECT_EQ(tk.text(Check), "Check");
    EXPECT_EQ(tk.listCount(List), 4);
    EXPECT_EQ(tk.listItem(List, 1), "two@home.mp3");
    EXPECT_EQ(tk.listItem(List, 2), "Caf\xE9.mp3") << "bytes come back unchanged, whatever is shown";
    // With four rows, 4 is the first index past the end. It and -1 both give an empty string,
    // which alone cannot be told from an empty row.
    EXPECT_EQ(tk.listItem(List, 4), "");
    EXPECT_EQ(tk.listItem(List, -1), "");
    tk.setTooltip(Check, "first");
    // Setting a second tooltip goes through replacing the first. There is no value to compare, so
    // this only shows that the calls complete.
    tk.setTooltip(Check, "second");
}

TEST_F(ToolkitControlsTest, UndecodableImagesGiveNoHandle) {
    // The bytes begin with the JPEG start marker, so the format looks familiar and the failure
    // comes only from what follows.
    const unsigned char garbage[] = {0xFF, 0xD8, 0xFF, 0x00, 0x01, 0x02};
    EXPECT_EQ(tk.decodeImage(5, garbage, sizeof garbage), 0u);
    EXPECT_EQ(tk.decodeImage(5, nullptr, 0), 0u);
    // A control given no picture shows nothing, keeps its size and still takes clicks.
    tk.setImage(Plain, 0);
    settle(tk);
    // The point (8, 8) lies in the part the 18 x 18 red picture covered before, so grey shows that
    // the old picture is really gone and was not left on the screen.
    EXPECT_EQ(XProbe().pixel(WinX + PlainPlace.x + 8, WinY + PlainPlace.y + 8), 0xC0C0C0u) << "FLTK's window grey";
    EXPECT_EQ(click(PlainPlace.x + 10, PlainPlace.y + 10, 1), std::vector<ToolkitEvent>{control(Plain, EventLeftClick)});
}

// labelText() works on strings alone, so this test needs neither the fixture nor a display. A CR
// LF pair must become one line break and not two, and a Latin-1 byte becomes the UTF-8 that FLTK
// draws.
TEST(LabelTextTest, ShownTextsBreakLinesAndStayLiteral) {
    struct Case {
        const char* bytes;
        bool shortcutLabel;
        const char* shown;
    } cases[] = {
        {"first\rsecond", false, "first\nsecond"},
        {"first\r\nsecond\nthird", false, "first\nsecond\nthird"},
        {"me@home.mp3", false, "me@@home.mp3"},       // '@' would start a symbol
        {"Rock & Roll", true, "Rock && Roll"},        // '&' would mark a shortcut on a button
        {"Rock & Roll", false, "Rock & Roll"},
        {"Caf\xE9", false, "Café"},
    };
    for (const Case& c : cases) EXPECT_EQ(fltk::labelText(c.bytes, c.shortcutLabel), c.shown) << c.bytes;
}

TEST_F(ToolkitControlsTest, UnknownControlsDoNothingAndReadZero) {
    // Each call takes a number that was never created. The setters must return quietly and the
    // getters give 0, false or an empty string.
    constexpr int Missing = 999;
    tk.setState(Missing, 3);
    tk.setText(Missing, "x");
    tk.setMaximum(Missing, 3);
    tk.setImage(Missing, 1);
    tk.setEnabled(Missing, false);
    tk.resizeControl(Missing, 1, 1, 1, 1);
    tk.setTextColor(Missing, Red);
    tk.setBackColor(Missing, Red);
    tk.setTooltip(Missing, "x");
    tk.clearList(Missing);
    tk.addListItem(Missing, "x");
    EXPECT_EQ(tk.state(Missing), 0);
    EXPECT_EQ(tk.text(Missing), "");
    EXPECT_FALSE(tk.enabled(Missing));
    EXPECT_EQ(tk.listCount(Missing), 0);
    EXPECT_EQ(tk.listItem(Missing, 0), "");
    // List operations on a control of another kind do nothing either.
    tk.addListItem(Check, "x");
    // The check box exists, so this covers a number that is known but belongs to the wrong kind of
    // control.
    EXPECT_EQ(tk.listCount(Check), 0);
}

TEST_F(ToolkitControlsTest, ClosingAWindowTakesItsControls) {
    tk.closeWindow(Win);
    EXPECT_FALSE(tk.windowExists(Win));
    // This box read at least 1 while it existed, so 0 can only mean that its number is no longer
    // known. The list had four rows and must now count 0 for the same reason.
    EXPECT_EQ(tk.state(ReadOnlySpin), 0);
    EXPECT_EQ(tk.listCount(List), 0);
    // With no window opened, controls have nowhere to go.
    tk.createText(50, 0, 0, 10, 10, "x", false);
    EXPECT_EQ(tk.text(50), "");
    // Lets the toolkit go on for a moment after its window has gone, so that work still pending
    // for the removed controls would show up within this test.
    settle(tk, 100);
}

}  // namespace
}  // namespace orlina::testing
