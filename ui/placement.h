// Window placement: keeping the main window on screen, centring, monitors, on top, view modes.
#pragma once

namespace orlina {

void clampWindow();
void centerWindow();
void switchViewMode();
void toggleOnTop();
void onScreen1Button();
void onScreen2Button();

}  // namespace orlina
