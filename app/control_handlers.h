// The handlers of the main window's controls and the keyboard's media keys.
#pragma once

namespace orlina {

// Runs the handler of the control, once, for an event of the given type.
void dispatchControlEvent(int control, int eventType);
// The five media keys, polled once per pass: mute, previous, next, volume up, volume down.
void pollMediaKeys();

}  // namespace orlina
