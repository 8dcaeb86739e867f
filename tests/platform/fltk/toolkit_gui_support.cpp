/*
 * Gives GUI tests an outside view of the toolkit's windows and a hand to operate them. The probe
 * reads geometry, pixels and properties over its own X connection, so it reports what the server
 * holds rather than what the toolkit believes. Input comes from xdotool run as a child process,
 * while the polling helpers keep calling the toolkit's pollEvent and gather the events that
 * result. A test normally confirms the display first, then acts, polls until things are quiet, and
 * only then probes.
 */
#include "tests/platform/fltk/toolkit_gui_support.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace orlina::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Returning lets Xlib carry on and the failed call report its failure; Xlib's default handler
// would end the program.
int ignoreError(Display*, XErrorEvent*) { return 0; }

// Asking about a window that is gone is an expected error here, not one to print.
class QuietErrors {
public:
    // The handler is process-wide, not per connection, so it is swapped in only for this object's
    // lifetime.
    explicit QuietErrors(Display* d) : display_(d), previous_(XSetErrorHandler(ignoreError)) {}
    ~QuietErrors() {
        // Errors arrive asynchronously. The sync brings in those of requests still under way while
        // the ignoring handler is in place; restored first, the previous handler would get them.
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }

private:
    Display* display_;
    XErrorHandler previous_;
};

}  // namespace

::testing::AssertionResult displayAvailable() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return ::testing::AssertionFailure() << "no X server: DISPLAY is not set (run the test through tests/harness.sh, "
                                                "which starts Xvfb)";
    // Kept open for the whole test program: an X server whose last client leaves resets itself
    // and refuses the next connections for a moment.
    static Display* keeper = nullptr;
    // Up to 40 tries, 50 ms apart, give a starting server about two seconds. Once the connection
    // is open, later calls skip the loop.
    for (int attempt = 0; !keeper && attempt < 40; ++attempt) {
        keeper = XOpenDisplay(nullptr);
        if (!keeper) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!keeper) return ::testing::AssertionFailure() << "the X server (Xvfb) on DISPLAY=" << name << " cannot be opened";
    return ::testing::AssertionSuccess();
}

XProbe::XProbe() : display_(XOpenDisplay(nullptr)) {}

XProbe::~XProbe() {
    if (display_) XCloseDisplay(display_);
}

Rect XProbe::clientRect(unsigned long window) {
    if (!display_) return {};
    QuietErrors quiet(display_);
    XWindowAttributes a{};
    if (!display_ || !XGetWindowAttributes(display_, window, &a)) return {};
    int x = 0, y = 0;
    ::Window child = 0;
    // The attributes give a position relative to the parent, which may be a window manager's
    // frame, so the client origin is translated to root coordinates instead.
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return Rect{x, y, a.width, a.height};
}

Rect XProbe::outerRect(unsigned long window) {
    if (!display_) return {};
    ::Window current = window;
    // Climbs until the parent is the root: that ancestor is the window manager's frame, or the
    // window itself if it was not reparented.
    for (;;) {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, current, &root, &parent, &children, &count)) return {};
        if (children) XFree(children);
        if (parent == root || parent == 0) break;
        current = parent;
    }
    XWindowAttributes a{};
    XGetWindowAttributes(display_, current, &a);
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(display_, current, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    // The frame's own border, if any, lies outside the position XTranslateCoordinates reports.
    return Rect{x - a.border_width, y - a.border_width, a.width + 2 * a.border_width, a.height + 2 * a.border_width};
}

// Reads from the root window, so a window covering the spot is what gets reported. A failed read
// gives 0, the same value as black.
uint32_t XProbe::pixel(int rootX, int rootY) {
    if (!display_) return 0;
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), rootX, rootY, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0;
    const unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    // Xvfb's 24-bit visual: 8 bits each of red, green and blue.
    return static_cast<uint32_t>(p & 0xFFFFFF);
}

// Sends the message a window manager sends for its close button, so the program decides how to
// respond; the window is not destroyed from here.
void XProbe::requestClose(unsigned long window) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &e);
    // XSendEvent only queues the request; without the flush it could sit in the probe's buffer
    // while the test waits.
    XFlush(display_);
}

std::string XProbe::utf8Property(unsigned long window, const char* name) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string value;
    // The length counts 32-bit units, so 1024 reads at most 4096 bytes. A missing property, or one
    // not made of 8-bit items, gives an empty string.
    if (XGetWindowProperty(display_, window, XInternAtom(display_, name, False), 0, 1024, False, AnyPropertyType,
                           &type, &format, &count, &after, &data) == Success &&
        data && format == 8)
        value.assign(reinterpret_cast<char*>(data), count);
    if (data) XFree(data);
    return value;
}

std::vector<std::string> XProbe::netWmState(unsigned long window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<std::string> names;
    if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM,
                           &type, &format, &count, &after, &data) == Success &&
        data && format == 32) {
        // Xlib hands format 32 items over as an array of long, even where long has 64 bits.
        const long* atoms = reinterpret_cast<const long*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            char* atomName = XGetAtomName(display_, static_cast<Atom>(atoms[i]));
            if (atomName) {
                names.emplace_back(atomName);
                XFree(atomName);
            }
        }
    }
    if (data) XFree(data);
    return names;
}

// Succeeds only if the window states both limits; otherwise min and max stay untouched. Only their
// width and height carry meaning.
bool XProbe::sizeLimits(unsigned long window, Rect& min, Rect& max) {
    XSizeHints hints{};
    long supplied = 0;
    if (!XGetWMNormalHints(display_, window, &hints, &supplied)) return false;
    if (!(hints.flags & PMinSize) || !(hints.flags & PMaxSize)) return false;
    min = Rect{0, 0, hints.min_width, hints.min_height};
    max = Rect{0, 0, hints.max_width, hints.max_height};
    return true;
}

// Blocks until the command ends, and is true only for exit status 0. The text passes through the
// shell, so callers must quote arguments containing spaces.
bool xdotool(const std::string& arguments) {
    return std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

Interaction interact(Toolkit& toolkit, const std::string& xdotoolArguments, size_t count) {
    Interaction result;
    std::atomic<bool> done{false};
    std::thread hand([&] {
        result.acted = xdotool(xdotoolArguments);
        done = true;
    });
    const auto deadline = Clock::now() + std::chrono::seconds(8);
    auto lastNews = Clock::now();
    while (Clock::now() < deadline) {
        ToolkitEvent e = toolkit.pollEvent();
        if (e.code != 0) {
            result.events.push_back(e);
            lastNews = Clock::now();
            continue;
        }
        if (done && result.events.size() >= count && Clock::now() - lastNews > std::chrono::milliseconds(300)) break;
        // Keeps the quiet period from starting before the command ends, however long that takes.
        if (!done) lastNews = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Also makes result.acted final before it is returned; after the deadline this still waits for
    // the command.
    hand.join();
    return result;
}

std::vector<ToolkitEvent> collectEvents(Toolkit& toolkit, size_t count) {
    std::vector<ToolkitEvent> events;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    // The maximum means that the quiet period has not begun; reaching count starts it, and each
    // later event extends it. If count is never reached, the five-second deadline ends the wait
    // with fewer events.
    auto quietUntil = Clock::time_point::max();
    while (Clock::now() < deadline && Clock::now() < quietUntil) {
        ToolkitEvent e = toolkit.pollEvent();
        if (e.code != 0) {
            events.push_back(e);
            if (events.size() >= count) quietUntil = Clock::now() + std::chrono::milliseconds(300);
            continue;
        }
        // With count 0 no event need come, so the first empty poll starts the quiet period.
        if (count == 0 && quietUntil == Clock::time_point::max())
            quietUntil = Clock::now() + std::chrono::milliseconds(300);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return events;
}

// Polls for the full time even when nothing happens, giving redraws and window manager replies
// time to arrive.
std::vector<ToolkitEvent> settle(Toolkit& toolkit, int milliseconds) {
    std::vector<ToolkitEvent> events;
    const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (Clock::now() < until) {
        ToolkitEvent e = toolkit.pollEvent();
        if (e.code != 0)
            events.push_back(e);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return events;
}

}  // namespace orlina::testing
