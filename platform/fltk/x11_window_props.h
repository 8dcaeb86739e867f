// What the window manager knows about our windows, read and asked through EWMH and ICCCM
// properties on FLTK's display connection. Without a window manager every query reads "none".
#pragma once

namespace orlina::x11 {

// Opens FLTK's connection to the X server if it is not open yet. An X server whose last client
// left resets itself and refuses connections for a moment, so a refusal is tried again a few
// times before FLTK reports it and ends the program.
void openDisplay();

struct FrameExtents {
    int left = 0, right = 0, top = 0, bottom = 0;
};

bool windowManagerRunning();
// Where the window's client area lies on the screen now, as the X server has it (FLTK learns
// of a move by the window manager only when it next handles events).
bool clientPosition(unsigned long window, int& x, int& y);
// The decoration a window manager put around the window; zeros without one.
FrameExtents frameExtents(unsigned long window);
bool hasNetState(unsigned long window, const char* state);
bool isIconic(unsigned long window);
// Asks the window manager to add or remove a _NET_WM_STATE_* state.
void requestNetState(unsigned long window, bool add, const char* state);
void raise(unsigned long window);
// The window with the keyboard focus; 0 when it follows the pointer or nobody has it.
unsigned long focusedWindow();

}  // namespace orlina::x11
