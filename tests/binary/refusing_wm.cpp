// A window manager for the tests that refuses every move a client asks for, as tiling managers
// and some kiosk setups do: it maps windows where they are, claims a frame around them (without
// drawing one), grants changes of size only, and tells the client where its window stayed, as a
// manager that refuses a request must. A new window gets the focus. Prints "ready" once it manages the display.
// Usage: orlina-refusing-wm
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <initializer_list>

namespace {

bool otherManager = false;

int onError(Display*, XErrorEvent* e) {
    if (e->error_code == BadAccess) otherManager = true;
    return 0;  // a window that went away between its request and our answer
}

// Left, right, top, bottom: a frame the player has to allow for when it places its window.
constexpr long Extents[4] = {3, 3, 20, 3};

void claimFrame(Display* d, Window w) {
    XChangeProperty(d, w, XInternAtom(d, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(Extents), 4);
}

void answerConfigure(Display* d, const XConfigureRequestEvent& request) {
    XWindowChanges changes{};
    changes.width = request.width;
    changes.height = request.height;
    XConfigureWindow(d, request.window, request.value_mask & (CWWidth | CWHeight), &changes);
    XWindowAttributes at{};
    if (!XGetWindowAttributes(d, request.window, &at)) return;
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(d, request.window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    XEvent notify{};
    notify.xconfigure.type = ConfigureNotify;
    notify.xconfigure.display = d;
    notify.xconfigure.event = request.window;
    notify.xconfigure.window = request.window;
    notify.xconfigure.x = x;
    notify.xconfigure.y = y;
    notify.xconfigure.width = at.width;
    notify.xconfigure.height = at.height;
    notify.xconfigure.border_width = at.border_width;
    XSendEvent(d, request.window, False, StructureNotifyMask, &notify);
}

}  // namespace

int main() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fputs("orlina-refusing-wm: no X display\n", stderr);
        return 1;
    }
    XSetErrorHandler(onError);
    const Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(d, False);
    if (otherManager) {
        std::fputs("orlina-refusing-wm: another window manager runs\n", stderr);
        return 1;
    }
    // The mark by which clients know that a manager runs: a window of ours, named on the root
    // window and by itself.
    Window check = XCreateSimpleWindow(d, root, -10, -10, 1, 1, 0, 0, 0);
    const Atom supporting = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    const long checkId = static_cast<long>(check);
    for (Window w : {root, check})
        XChangeProperty(d, w, supporting, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&checkId), 1);
    const Atom requestExtents = XInternAtom(d, "_NET_REQUEST_FRAME_EXTENTS", False);
    XSync(d, False);
    std::puts("ready");
    std::fflush(stdout);

    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == MapRequest) {
            claimFrame(d, e.xmaprequest.window);
            XMapWindow(d, e.xmaprequest.window);
            // A new window gets the focus, as under any manager.
            XSetInputFocus(d, e.xmaprequest.window, RevertToPointerRoot, CurrentTime);
        } else if (e.type == ConfigureRequest) {
            answerConfigure(d, e.xconfigurerequest);
        } else if (e.type == ClientMessage && e.xclient.message_type == requestExtents) {
            claimFrame(d, e.xclient.window);
        }
        XFlush(d);
    }
}
