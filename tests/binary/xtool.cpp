// A small X client for the tests of the player binary: asks a window to close as its close box
// would, and reads pixels of a window.
//   orlina-xtool close WINDOW          sends WM_DELETE_WINDOW
//   orlina-xtool pixel WINDOW X Y      prints the pixel's colour as RRGGBB
//   orlina-xtool state WINDOW ATOM     prints 1 when _NET_WM_STATE holds the atom, else 0
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: orlina-xtool close|pixel|state WINDOW [...]\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "orlina-xtool: no X display\n");
        return 2;
    }
    Window w = std::strtoul(argv[2], nullptr, 0);
    if (std::strcmp(argv[1], "close") == 0) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &e);
        XFlush(d);
    } else if (std::strcmp(argv[1], "pixel") == 0 && argc >= 5) {
        XImage* img = XGetImage(d, w, std::atoi(argv[3]), std::atoi(argv[4]), 1, 1, AllPlanes, ZPixmap);
        if (!img) return 1;
        std::printf("%06lx\n", XGetPixel(img, 0, 0) & 0xFFFFFF);
        XDestroyImage(img);
    } else if (std::strcmp(argv[1], "state") == 0 && argc >= 4) {
        Atom want = XInternAtom(d, argv[3], False);
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        int found = 0;
        if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type, &format,
                               &count, &after, &data) == Success && data) {
            for (unsigned long i = 0; i < count; ++i)
                if (reinterpret_cast<Atom*>(data)[i] == want) found = 1;
            XFree(data);
        }
        std::printf("%d\n", found);
    } else {
        return 2;
    }
    XCloseDisplay(d);
    return 0;
}
