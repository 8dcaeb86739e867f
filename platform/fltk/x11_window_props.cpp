/*
 * Asks the X server about windows and sends requests to the window manager over the one connection
 * in fl_display. Property queries go through readProperty, whose empty vector stands for an absent
 * property, so each caller checks the size before it indexes. While fl_display is null, the
 * functions other than openDisplay do nothing or give a neutral answer, so no X call is made
 * without a connection.
 */
#include "platform/fltk/x11_window_props.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <thread>
#include <vector>

namespace orlina::x11 {

namespace {

Atom atom(const char* name) { return XInternAtom(fl_display, name, False); }

int ignoreError(Display*, XErrorEvent*) { return 0; }

// Runs a request that may name a window that no longer exists without FLTK printing the error.
template <typename F>
auto quietly(F request) {
    // Xlib reports errors late and its handler is global to the process: this sync delivers errors
    // of earlier requests to the old handler, and the one after request() delivers its own to
    // ignoreError before the old one is put back.
    XSync(fl_display, False);
    XErrorHandler previous = XSetErrorHandler(ignoreError);
    auto result = request();
    XSync(fl_display, False);
    XSetErrorHandler(previous);
    return result;
}

// The 32-bit items of a property (Xlib hands them over as longs).
std::vector<long> readProperty(Window window, const char* name, Atom type) {
    std::vector<long> items;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Reads at most 64 items; a property of another type comes back with a count of 0, hence an
    // empty vector.
    if (XGetWindowProperty(fl_display, window, atom(name), 0, 64, False, type, &actualType, &format, &count, &after,
                           &data) == Success &&
        data && format == 32) {
        const long* values = reinterpret_cast<const long*>(data);
        items.assign(values, values + count);
    }
    // Freed outside the branch, since a buffer may also come back in a format that was turned
    // down.
    if (data) XFree(data);
    return items;
}

}  // namespace

void openDisplay() {
    if (fl_display) return;
    for (int attempt = 0; attempt < 40; ++attempt) {
        if (Display* display = XOpenDisplay(nullptr)) {
            fl_open_display(display);
            return;
        }
        // Forty refusals at 50 ms each make about two seconds before FLTK tries for itself.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    fl_open_display();
}

bool windowManagerRunning() {
    if (!fl_display) return false;
    std::vector<long> check = readProperty(DefaultRootWindow(fl_display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    if (check.empty() || check[0] == 0) return false;
    // A manager that ended may leave the root property behind; a live one keeps the window it
    // names, and that window names itself.
    const Window child = static_cast<Window>(check[0]);
    std::vector<long> self =
        quietly([&] { return readProperty(child, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW); });
    return !self.empty() && static_cast<Window>(self[0]) == child;
}

bool clientPosition(unsigned long window, int& x, int& y) {
    if (!fl_display || !window) return false;
    Window child = 0;
    return XTranslateCoordinates(fl_display, window, DefaultRootWindow(fl_display), 0, 0, &x, &y, &child);
}

FrameExtents frameExtents(unsigned long window) {
    if (!fl_display || !window) return {};
    std::vector<long> e = readProperty(window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    // Fewer than four items cannot fill left, right, top and bottom, so the answer stays all
    // zeros.
    if (e.size() < 4) return {};
    return FrameExtents{static_cast<int>(e[0]), static_cast<int>(e[1]), static_cast<int>(e[2]), static_cast<int>(e[3])};
}

bool hasNetState(unsigned long window, const char* state) {
    if (!fl_display || !window) return false;
    const long wanted = static_cast<long>(atom(state));
    for (long s : readProperty(window, "_NET_WM_STATE", XA_ATOM))
        if (s == wanted) return true;
    return false;
}

bool isIconic(unsigned long window) {
    if (!fl_display || !window) return false;
    // The type of this property is an atom with the property's own name; a window without it
    // counts as not iconic.
    std::vector<long> state = readProperty(window, "WM_STATE", atom("WM_STATE"));
    return !state.empty() && state[0] == IconicState;
}

void requestNetState(unsigned long window, bool add, const char* state) {
    if (!fl_display || !window) return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = atom("_NET_WM_STATE");
    e.xclient.format = 32;
    e.xclient.data.l[0] = add ? 1 : 0;
    e.xclient.data.l[1] = static_cast<long>(atom(state));
    e.xclient.data.l[2] = 0;
    e.xclient.data.l[3] = 1;  // a normal application asks
    // Goes to the root window, where the manager listens with these masks; the window meant is
    // named inside the event.
    XSendEvent(fl_display, DefaultRootWindow(fl_display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(fl_display);
}

void raise(unsigned long window) {
    if (!fl_display || !window) return;
    XRaiseWindow(fl_display, window);
    XFlush(fl_display);
}

unsigned long focusedWindow() {
    if (!fl_display) return 0;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(fl_display, &focus, &revert);
    // PointerRoot is a constant, not a window; None is already 0.
    return focus == PointerRoot ? 0 : focus;
}

}  // namespace orlina::x11
