#include "platform/linux/x11_key_grab.h"

// XESetWireToError, the per-connection hook into Xlib's error handling, is declared only in the
// header for extension writers (which defines min and max as macros: nothing else comes here).
#include <X11/Xlib.h>
#include <X11/Xlibint.h>

namespace orlina {

namespace {

// Set by the hook when the server refused a key grab; the question is asked and answered on the
// main thread, inside one XSync.
bool grabRefused = false;

// Xlib calls this for every BadAccess on the connection, before the process's error handler.
// False keeps the error from that handler.
Bool onBadAccess(Display*, XErrorEvent* error, xError*) {
    if (error->request_code != X_GrabKey) return True;
    grabRefused = true;
    return False;
}

}  // namespace

void catchRefusedKeyGrabs(Display* display) { XESetWireToError(display, BadAccess, onBadAccess); }

bool keyGrabbedByAnother(Display* display, unsigned keycode) {
    const Window root = DefaultRootWindow(display);
    // The keyboard's modifiers as a passive grab sees them, from the pointer query's mask (its
    // other bits are the pointer's buttons). The raw press does not carry them: they are read
    // at the poll, which follows the press within a pass of the loop.
    Window rootBack = 0, child = 0;
    int x = 0, y = 0, windowX = 0, windowY = 0;
    unsigned mask = 0;
    XQueryPointer(display, root, &rootBack, &child, &x, &y, &windowX, &windowY, &mask);
    const unsigned modifiers = mask & (ShiftMask | LockMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask |
                                       Mod4Mask | Mod5Mask);
    grabRefused = false;
    XGrabKey(display, static_cast<int>(keycode), modifiers, root, False, GrabModeAsync, GrabModeAsync);
    // Given back at once. After a refusal there is nothing of ours to give back, and the request
    // changes nothing: it releases only this client's own grab.
    XUngrabKey(display, static_cast<int>(keycode), modifiers, root);
    XSync(display, False);
    return grabRefused;
}

}  // namespace orlina
