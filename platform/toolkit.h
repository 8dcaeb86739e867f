// The window and control toolkit the player's logic draws its screens with.
//
// Contract for a backend:
//  - Mandatory: every pure virtual call below. Windows, controls, timers, images and fonts are
//    addressed by numbers the caller chooses; an unknown number does nothing and reads 0.
//  - Every call comes from the main thread, and no call blocks except the dialogs, which run
//    the toolkit's own loop until answered. Setting a state from code never produces an event;
//    only the user's actions, timers, closes and drops do, one per pollEvent().
//  - Geometry is in the player's logical pixels: a backend that draws at a larger scale (HiDPI)
//    converts on the way in and out.
//  - Optional, with defaults that do nothing: setDropFilter/droppedText (a toolkit without drag
//    and drop refuses every drop), closeDialogs (a toolkit whose dialogs never hold the main
//    thread needs nothing) and popupMenu (a toolkit without menus never shows one and never
//    reports WindowRightClickEvent).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orlina {

// Event codes and event types.
constexpr int ControlEvent = 13100;
constexpr int TimerEvent = 13110;
constexpr int CloseEvent = 13116;
// Files dropped onto a window; the toolkit's droppedText() holds what was dropped.
constexpr int DropEvent = 13120;
// A right click on a window where none of its controls takes it (its frames, its texts and its
// background); the object is the window. Controls report their own right clicks as before.
constexpr int WindowRightClickEvent = 13130;
constexpr int EventLeftClick = 0;  // also check box click, list row click or change, slider move
constexpr int EventRightClick = 1;
constexpr int EventDoubleClick = 2;
constexpr int EventSpinUp = 1;
constexpr int EventSpinDown = -1;

// Fonts.
constexpr int FontInfo = 1;
constexpr int FontListCount = 5;
constexpr int FontBanner = 10;
constexpr int FontItalic = 512;
constexpr int FontBold = 256;

// Window style bits, as the Windows constants the layout names.
constexpr uint32_t StyleCaption = 0x00C00000;
constexpr uint32_t StyleSysMenu = 0x00080000;
constexpr uint32_t StyleMinimizeBox = 0x00020000;
constexpr uint32_t StyleSizeBorder = 0x00040000;

// Colours as 0xRRGGBB.
constexpr uint32_t rgb(int r, int g, int b) {
    return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}
constexpr uint32_t WindowGrey = rgb(240, 240, 240);
constexpr uint32_t Blue = rgb(0, 0, 255);
constexpr uint32_t White = rgb(255, 255, 255);
constexpr uint32_t Red = rgb(255, 0, 0);
constexpr uint32_t Green = rgb(0, 255, 0);
constexpr uint32_t Black = rgb(0, 0, 0);

struct ToolkitEvent {
    int code = 0;    // 0 none, ControlEvent, TimerEvent, CloseEvent or DropEvent
    int object = 0;  // control number, timer number or window number
    int type = 0;    // event type of a ControlEvent
};

struct MonitorRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// One row of a popup menu. A Submenu row opens the rows after it, up to its SubmenuEnd row, as
// a menu of their own; Toggle rows show a check mark and Radio rows (next to each other, one
// group) a dot while checked. A row that is not enabled is shown greyed and cannot be chosen.
struct MenuRow {
    enum class Kind { Item, Toggle, Radio, Submenu, SubmenuEnd };
    Kind kind = Kind::Item;
    std::string label;
    bool checked = false;
    bool enabled = true;
};

enum class WindowState { Normal = 0, Minimised = 1, Maximised = 2 };

// Keeps a value of a window's geometry as it is when passed to resizeWindow.
constexpr int KeepValue = INT32_MIN;

// Sees every window message first; returning ToolkitGoOn lets the toolkit go on.
constexpr int64_t ToolkitGoOn = -1;
using WindowCallback = std::function<int64_t(int window, int64_t message, int64_t wParam, int64_t lParam)>;

// Asked whether a window takes a drop now; false refuses it.
using DropFilter = std::function<bool(int window)>;

class Toolkit {
public:
    virtual ~Toolkit() = default;

    // Windows. x and y are the outer top-left corner; width and height the client area.
    virtual bool openWindow(int window, int x, int y, int width, int height, const std::string& title,
                            uint32_t style) = 0;
    virtual void closeWindow(int window) = 0;
    virtual bool windowExists(int window) = 0;
    virtual void setWindowTitle(int window, const std::string& title) = 0;
    virtual std::string windowTitle(int window) = 0;
    virtual void setWindowColor(int window, uint32_t rgb) = 0;
    virtual int windowX(int window) = 0;
    virtual int windowY(int window) = 0;
    virtual int windowWidth(int window) = 0;
    virtual int windowHeight(int window) = 0;
    virtual WindowState windowState(int window) = 0;
    virtual void resizeWindow(int window, int x, int y, int width, int height) = 0;
    virtual uint64_t windowHandle(int window) = 0;
    virtual void setSmartRefresh(int window, bool on) = 0;
    virtual void setTopmost(int window, bool on) = 0;
    virtual void repaintWindow(int window) = 0;
    // The window that has the focus, -1 when none of the player's windows has it.
    virtual int activeWindow() = 0;

    // Window messages: a registered message number, and the one callback that sees each.
    virtual int64_t registerMessage(const std::string& name) = 0;
    virtual void setWindowCallback(WindowCallback callback) = 0;

    // Controls, created on the window opened last.
    virtual void createFrame(int control, int x, int y, int w, int h, const std::string& caption) = 0;
    virtual void createText(int control, int x, int y, int w, int h, const std::string& text, bool centred) = 0;
    virtual void createSlider(int control, int x, int y, int w, int h, int64_t min, int64_t max, bool vertical) = 0;
    virtual void createImage(int control, int x, int y, int w, int h, uint64_t image) = 0;
    virtual void createCheckBox(int control, int x, int y, int w, int h, const std::string& caption) = 0;
    virtual void createSpin(int control, int x, int y, int w, int h, int64_t min, int64_t max, bool readOnly,
                            bool numeric) = 0;
    virtual void createList(int control, int x, int y, int w, int h) = 0;
    virtual void createProgress(int control, int x, int y, int w, int h, int64_t min, int64_t max) = 0;

    // Control operations; an unknown control number does nothing and reads 0.
    virtual int64_t state(int control) = 0;
    virtual void setState(int control, int64_t value) = 0;
    virtual void setMaximum(int control, int64_t max) = 0;
    virtual void setImage(int control, uint64_t image) = 0;
    virtual void setText(int control, const std::string& text) = 0;
    virtual std::string text(int control) = 0;
    virtual void setEnabled(int control, bool enabled) = 0;
    virtual bool enabled(int control) = 0;
    virtual void resizeControl(int control, int x, int y, int w, int h) = 0;
    virtual void setTextColor(int control, uint32_t rgb) = 0;
    virtual void setBackColor(int control, uint32_t rgb) = 0;
    virtual void setTooltip(int control, const std::string& text) = 0;
    virtual void clearList(int control) = 0;
    virtual void addListItem(int control, const std::string& text) = 0;
    virtual int listCount(int control) = 0;
    virtual std::string listItem(int control, int index) = 0;

    // Events: one per call, in arrival order, never waiting.
    virtual ToolkitEvent pollEvent() = 0;

    // Files dropped onto a window by another program (a file manager's drag and drop).
    // Optional: a toolkit that cannot take drops refuses them all and never reports one.
    // While something is dragged over one of the player's windows, and again when it is
    // dropped, the toolkit asks the filter whether that window takes it now (no filter: none
    // does); a refused drop is told so at once and never reported, and a drop whose text comes
    // in while the filter says no is let go unreported. A drop taken arrives as one
    // DropEvent whose object is the window; from then until the next DropEvent is taken,
    // droppedText() returns the text as the other program sent it: a text/uri-list, one URI a
    // line, lines parted by CRLF or LF, lines starting with '#' comments. Everything runs on the
    // main thread, within pollEvent or a dialog's wait.
    virtual void setDropFilter(DropFilter filter) { (void)filter; }
    virtual std::string droppedText() { return {}; }

    // Timers.
    virtual void addTimer(int window, int timer, int intervalMs) = 0;
    virtual void removeTimer(int window, int timer) = 0;

    // Images decoded from memory (JPEG, PNG or ICO); 0 when the data cannot be decoded.
    virtual uint64_t decodeImage(int image, const unsigned char* data, size_t size) = 0;

    // Fonts: face name, size in points at 96 dpi, flags FontBold and FontItalic.
    virtual bool loadFont(int font, const std::string& face, int points, int flags) = 0;

    // Opaque text at a client position of a window; kept, so that a repaint shows it again.
    virtual void drawText(int window, int x, int y, const std::string& text, int font, uint32_t textRgb,
                          uint32_t backRgb) = 0;

    // Monitors: 0 is the primary one; a missing one reads all zeros.
    virtual MonitorRect monitor(int index) = 0;

    // Dialogs. The filter reads "Name|*.a;*.b|Name2|*.c"; the empty text means cancelled.
    virtual std::string openFileDialog(const std::string& title, const std::string& startFolder,
                                       const std::string& filter, int presetPattern) = 0;
    virtual void messageBox(const std::string& title, const std::string& text) = 0;
    // Closes an open message box (and, where the toolkit can reach it, a file dialog, answered
    // as cancelled), so that the call that opened it returns, and keeps any later one from
    // opening; for a window callback that must end the program. Optional: a toolkit whose
    // dialogs never hold the main thread needs nothing.
    virtual void closeDialogs() {}
    // Shows the rows as a menu at the pointer, over the window, scaled as the window is, and
    // waits as a dialog does until a row is chosen (with the pointer or the keys): returns its
    // index in rows, or -1 when the menu was dismissed (Escape, a click elsewhere, closeDialogs).
    // Optional: without menus none opens and the answer is -1.
    virtual int popupMenu(int window, const std::vector<MenuRow>& rows) {
        (void)window;
        (void)rows;
        return -1;
    }
};

}  // namespace orlina
