// The handlers of the main window's controls and the keyboard's media keys.
#pragma once

namespace orlina {

// Runs the handler of the control, once, for an event of the given type.
void dispatchControlEvent(int control, int eventType);
// The five media keys, polled once per pass: mute, previous, next, volume up, volume down.
void pollMediaKeys();
// What the previous-track and next-track keys do once a press is taken (the desktop's media
// controls start songs the same way).
void previousTrackKey();
void nextTrackKey();

}  // namespace orlina
