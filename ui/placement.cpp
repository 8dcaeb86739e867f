// Where MainWindow sits: kept on the primary monitor, centred, sent to a monitor, kept on top,
// and grown or shrunk between the compact and the advanced view.
#include "ui/placement.h"

#include "core/controls.h"
#include "core/player_state.h"
#include "platform/platform.h"
#include "ui/skin_images.h"

namespace orlina {

namespace {

// Client sizes of the two views; the window manager adds the frame around them.
constexpr int ViewWidth = 688;
constexpr int CompactHeight = 149;
constexpr int AdvancedHeight = 265;

constexpr int ListX = 490;
constexpr int ListY = 10;
constexpr int ListWidth = 185;
constexpr int CompactListHeight = 135;
constexpr int AdvancedListHeight = 250;

// Room the advanced view needs below the window's top before it has to move up.
constexpr int AdvancedRoom = 300;
constexpr int AdvancedLift = 50;

void moveMainWindow(int x, int y) { toolkit().resizeWindow(MainWindow, x, y, KeepValue, KeepValue); }

// The mode switch runs straight after a click in MainWindow, so the active window is MainWindow;
// when the player has no active window at all, nothing moves.
void moveActiveWindow(int x, int y, int width, int height) {
    const int window = toolkit().activeWindow();
    if (window == -1) return;
    toolkit().resizeWindow(window, x, y, width, height);
    toolkit().repaintWindow(window);
}

}  // namespace

void centerWindow() {
    Toolkit& tk = toolkit();
    const MonitorRect primary = tk.monitor(0);
    moveMainWindow((primary.width - tk.windowWidth(MainWindow)) / 2,
                   (primary.height - tk.windowHeight(MainWindow)) / 2);
}

void clampWindow() {
    PlayerState& s = state();
    if (s.musicActive == 0) return;
    s.placementCount += 1;

    Toolkit& tk = toolkit();
    const MonitorRect chosen = tk.monitor(static_cast<int>(s.desktopIndex));
    int iw = tk.windowWidth(MainWindow);
    int ih = tk.windowHeight(MainWindow);

    // The first call after Screen2Button centres the window on the second monitor once; after
    // that the window may go wherever the user drags it there.
    if (s.desktopIndex == 1 && s.placementCount == 1)
        moveMainWindow((chosen.width - iw) / 2 + chosen.x, (chosen.height - ih) / 2 + chosen.y);

    const WindowState shown = tk.windowState(MainWindow);
    if (s.desktopIndex != 0 || shown != WindowState::Normal) return;

    const MonitorRect primary = tk.monitor(0);
    const int w = primary.width, h = primary.height;
    iw = tk.windowWidth(MainWindow);
    ih = tk.windowHeight(MainWindow);
    const int wx = tk.windowX(MainWindow);
    const int wy = tk.windowY(MainWindow);
    const int mx = primary.x, my = primary.y;

    // Each check starts from the position read above, so a window off two edges is brought
    // back one edge per pass of the position watch.
    if (wx < 0) moveMainWindow(mx + 5, my + wy);
    if (wx + iw > w) moveMainWindow(mx + w - iw - 8, my + wy);
    if (wy <= 0) moveMainWindow(mx + wx, my + 5);
    if (wy + ih > h) moveMainWindow(mx + wx, my + h - ih - 50);
}

void switchViewMode() {
    PlayerState& s = state();
    Toolkit& tk = toolkit();
    const int x = static_cast<int>(s.windowX);
    const int y = static_cast<int>(s.windowY);

    if (s.advancedMode == 1) {
        moveActiveWindow(x, y, ViewWidth, CompactHeight);
        tk.resizeControl(PlaylistList, ListX, ListY, ListWidth, CompactListHeight);
        tk.setImage(ModeButton, skinImage(ImageCompact));
        tk.setTooltip(ModeButton, "Advance Mode");
        s.advancedMode = 0;
        return;
    }

    // Only the primary monitor's height decides, even when the window sits on another one.
    const MonitorRect primary = tk.monitor(0);
    const int top = tk.windowY(MainWindow);
    tk.setImage(ModeButton, skinImage(ImageAdvanced));
    tk.setTooltip(ModeButton, "Orlina Mode");
    const bool lift = primary.height < top + AdvancedRoom;
    moveActiveWindow(x, lift ? y - AdvancedLift : y, ViewWidth, AdvancedHeight);
    tk.resizeControl(PlaylistList, ListX, ListY, ListWidth, AdvancedListHeight);
    s.advancedMode = 1;
}

void toggleOnTop() {
    PlayerState& s = state();
    const bool raise = s.onTop == 0;
    toolkit().setTopmost(MainWindow, raise);
    s.onTop = raise;
    toolkit().setImage(OnTopButton, skinImage(raise ? ImageOnTop : ImageNotOnTop));
}

void onScreen1Button() {
    state().desktopIndex = 0;
    state().placementCount = 0;
    clampWindow();
    centerWindow();
}

void onScreen2Button() {
    state().desktopIndex = 1;
    state().placementCount = 0;
    clampWindow();
}

}  // namespace orlina
