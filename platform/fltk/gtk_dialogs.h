// The GTK file dialog FLTK's native file chooser shows when GTK is installed. FLTK loads GTK at
// run time and runs GTK's loop while the dialog is open, so we reach GTK the same way: through
// the library already loaded, never linking it. Without GTK loaded both calls do nothing.
#pragma once

namespace orlina::gtk {

// Has GTK's loop run call(data) once, on the main thread, the next time it turns: a GTK dialog
// holds the main thread in that loop, where FLTK's own descriptors and timeouts are not served.
// Gives the call's id, 0 when GTK's library is not loaded (then no GTK loop can be running).
// Safe on any thread.
unsigned callFromLoop(int (*call)(void*), void* data);

// Takes back a call that has not run yet. Main thread only.
void cancelCall(unsigned id);

// Answers every shown GTK dialog as cancelled, so that the call that opened it returns.
// Main thread only, like all of GTK.
void cancelDialogs();

}  // namespace orlina::gtk
