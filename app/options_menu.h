// The options menu: opened by a right click on the main window where no control takes the click,
// it shows the options as they are and applies the one chosen.
#pragma once

namespace orlina {

// Holds the loop while the menu is open; a choice changes options() (and its revision), is
// written to the options file, and a chosen output device is handed to the sound server.
void openOptionsMenu();

}  // namespace orlina
