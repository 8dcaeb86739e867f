// The information window and the wait that holds the player until a window is closed.
#include "ui/about_box.h"

#include <string>

#include "core/controls.h"
#include "core/player_state.h"
#include "platform/platform.h"
#include "platform/toolkit.h"
#include "settings/settings_file.h"
#include "ui/skin_images.h"

namespace orlina {

namespace {

// A carriage return alone breaks the line in the toolkit's texts.
const std::string AboutLines =
    "KORVANE Orlina Player V0.805\r"
    "64-Bit Linux Edition \r"
    "Designed by the Orlina team\r"
    "\r"
    "V0.805 Released August 2016\r"
    "Added some features\r"
    "Fixed some Bugs!\r"
    "Code optimized";

}  // namespace

void showAbout() {
    Toolkit& tk = toolkit();
    const int x = static_cast<int>(state().windowX) + 80;
    const int y = static_cast<int>(state().windowY) - 60;
    if (!tk.openWindow(AboutWindow, x, y, 300, 200, "Information", StyleCaption | StyleSysMenu)) return;
    tk.createText(AboutText, 1, 10, 298, 108, AboutLines, true);
    tk.createImage(AboutLogo, 52, 120, 200, 60, skinImage(ImageLogo));
}

// Everything but a close request is thrown away here, and the first close request, from any
// window, is spent on the About box: closing MainWindow now does not end the player.
void runAboutBox() {
    // The loop is held until the box closes: what this pass saved is written first.
    writePendingSettings();
    HeldLoop held("the About box");
    showAbout();
    PlayerState& s = state();
    do {
        s.eventCode = toolkit().pollEvent().code;
        clock().sleepMs(1);
        if (s.eventCode == CloseEvent) toolkit().closeWindow(AboutWindow);
        // A newer instance asked this one to end: the shutdown closes the box with the rest.
    } while (s.eventCode != CloseEvent && s.quitRequested != 1);
}

}  // namespace orlina
