// The GTK file dialog FLTK's native file chooser shows when GTK is installed. FLTK loads GTK at
// run time and runs GTK's loop while the dialog is open, so we reach GTK the same way, at run
// time, never linking it.
#pragma once

namespace orlina::gtk {

// Has GTK's loop run call(data) once, on the main thread, the next time it turns: a GTK dialog
// holds the main thread in that loop, where FLTK's own descriptors and timeouts are not served.
// Gives the call's id, 0 when GLib (which GTK's loop is) is not installed. Safe on any thread.
unsigned callFromLoop(int (*call)(void*), void* data);

// Takes back a call that has not run yet. Main thread only.
void cancelCall(unsigned id);

// Answers every shown GTK dialog as cancelled, so that the call that opened it returns.
// Main thread only, like all of GTK.
void cancelDialogs();

}  // namespace orlina::gtk
