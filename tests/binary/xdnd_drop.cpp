// A drag-and-drop source of our own for the tests of the player binary: drops a text/uri-list onto
// a window over the XDND protocol, as a file manager does when files are dragged onto it. It owns
// XdndSelection, sends XdndEnter and XdndPosition to the window, and on an accepting XdndStatus
// sends XdndDrop, answers the window's SelectionRequest with the list and waits for XdndFinished.
//   orlina-xdnd-drop WINDOW FILE [SECONDS]
// FILE holds the exact bytes sent as the list ("-": standard input); SECONDS (default 20) is how
// long each answer of the window is waited for. Prints and exits with:
//   "taken" 0        the window took the drop, asked for the list and finished
//   "refused" 3      XdndStatus refused the drop, or the window finished without asking for the list
//   "unanswered" 4   no XdndStatus came in time; the source left, as a drag let go over a window
//                    that never answers ends
//   "FAIL: ..." 1    the protocol went wrong: no XdndAware, no answer to the drop in time, an X error
//   usage 2
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

// The player reads its X events in each pass of its main loop, and a pass that loads a song can
// take seconds on a loaded machine.
int answerTimeoutMs = 20000;
// The newest protocol version this source speaks.
constexpr long OurVersion = 5;

Display* display = nullptr;
bool xError = false;

int onError(Display*, XErrorEvent* e) {
    char text[128];
    XGetErrorText(display, e->error_code, text, sizeof text);
    std::printf("FAIL: X error: %s\n", text);
    xError = true;
    return 0;
}

[[noreturn]] void fail(const std::string& why) {
    std::printf("FAIL: %s\n", why.c_str());
    std::exit(1);
}

Atom atom(const char* name) { return XInternAtom(display, name, False); }

void sendMessage(Window to, Atom type, long l0, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = to;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(display, to, False, NoEventMask, &e);
    XFlush(display);
}

// The next event, waiting until the deadline; false when none came.
bool nextEvent(XEvent& e, std::chrono::steady_clock::time_point deadline) {
    while (!XPending(display)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left.count()));
    }
    XNextEvent(display, &e);
    return true;
}

std::chrono::steady_clock::time_point deadlineFromNow() {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(answerTimeoutMs);
}

// A server timestamp, from a property change on our own window: selections want one.
Time serverTime(Window own) {
    unsigned char none = 0;
    XChangeProperty(display, own, XA_WM_NAME, XA_STRING, 8, PropModeAppend, &none, 0);
    XFlush(display);
    const auto deadline = deadlineFromNow();
    XEvent e;
    while (nextEvent(e, deadline))
        if (e.type == PropertyNotify && e.xproperty.window == own) return e.xproperty.time;
    fail("no PropertyNotify for a timestamp");
}

std::string readList(const char* file) {
    if (std::strcmp(file, "-") == 0)
        return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    std::ifstream in(file, std::ios::binary);
    if (!in) fail(std::string("cannot read ") + file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: orlina-xdnd-drop WINDOW FILE [SECONDS]\n");
        return 2;
    }
    if (argc == 4) answerTimeoutMs = std::atoi(argv[3]) * 1000;
    const std::string list = readList(argv[2]);
    display = XOpenDisplay(nullptr);
    if (!display) fail("no X display");
    XSetErrorHandler(onError);
    const Window target = std::strtoul(argv[1], nullptr, 0);
    const Window root = DefaultRootWindow(display);

    const Atom xdndAware = atom("XdndAware"), xdndSelection = atom("XdndSelection");
    const Atom xdndEnter = atom("XdndEnter"), xdndPosition = atom("XdndPosition"), xdndStatus = atom("XdndStatus");
    const Atom xdndLeave = atom("XdndLeave"), xdndDrop = atom("XdndDrop"), xdndFinished = atom("XdndFinished");
    const Atom actionCopy = atom("XdndActionCopy"), uriList = atom("text/uri-list"), targets = atom("TARGETS");

    // The window says which protocol version it speaks.
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, target, xdndAware, 0, 1, False, XA_ATOM, &type, &format, &count, &after,
                           &data) != Success || !data || count != 1 || format != 32) {
        if (data) XFree(data);
        fail("the window has no XdndAware property");
    }
    const long theirVersion = static_cast<long>(*reinterpret_cast<Atom*>(data));
    XFree(data);
    if (theirVersion < 3) fail("the window speaks XDND version " + std::to_string(theirVersion));
    const long version = std::min(theirVersion, OurVersion);

    // The point the drop is aimed at: the middle of the window, in root coordinates.
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, target, &attributes)) fail("the window is gone");
    int rootX = 0, rootY = 0;
    Window child = None;
    XTranslateCoordinates(display, target, root, attributes.width / 2, attributes.height / 2, &rootX, &rootY, &child);

    const Window source = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, source, PropertyChangeMask);
    const Time time = serverTime(source);
    XSetSelectionOwner(display, xdndSelection, source, time);
    if (XGetSelectionOwner(display, xdndSelection) != source) fail("could not own XdndSelection");

    // One offered type fits into XdndEnter itself; no XdndTypeList needed.
    sendMessage(target, xdndEnter, static_cast<long>(source), version << 24, static_cast<long>(uriList), None, None);
    sendMessage(target, xdndPosition, static_cast<long>(source), 0, (rootX << 16) | (rootY & 0xFFFF),
                static_cast<long>(time), static_cast<long>(actionCopy));

    XEvent e;
    auto deadline = deadlineFromNow();
    bool answered = false, accepted = false;
    while (!answered) {
        if (!nextEvent(e, deadline)) {
            sendMessage(target, xdndLeave, static_cast<long>(source), 0, 0, 0, 0);
            XSync(display, False);
            std::printf("unanswered\n");
            return 4;
        }
        if (e.type == ClientMessage && e.xclient.message_type == xdndStatus &&
            static_cast<Window>(e.xclient.data.l[0]) == target) {
            answered = true;
            accepted = (e.xclient.data.l[1] & 1) != 0;
        }
    }
    if (xError) return 1;
    if (!accepted) {
        sendMessage(target, xdndLeave, static_cast<long>(source), 0, 0, 0, 0);
        XSync(display, False);
        std::printf("refused\n");
        return 3;
    }

    sendMessage(target, xdndDrop, static_cast<long>(source), 0, static_cast<long>(time), 0, 0);
    bool delivered = false;
    deadline = deadlineFromNow();
    for (;;) {
        if (!nextEvent(e, deadline)) fail(delivered ? "no XdndFinished in time" : "no SelectionRequest in time");
        if (e.type == SelectionRequest && e.xselectionrequest.selection == xdndSelection) {
            const XSelectionRequestEvent& r = e.xselectionrequest;
            XSelectionEvent answer{};
            answer.type = SelectionNotify;
            answer.requestor = r.requestor;
            answer.selection = r.selection;
            answer.target = r.target;
            answer.time = r.time;
            answer.property = r.property == None ? r.target : r.property;
            if (r.target == uriList) {
                XChangeProperty(display, r.requestor, answer.property, uriList, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
                delivered = true;
            } else if (r.target == targets) {
                Atom offered[] = {targets, uriList};
                XChangeProperty(display, r.requestor, answer.property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(offered), 2);
            } else {
                answer.property = None;  // a type this source does not offer
            }
            XSendEvent(display, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&answer));
            XFlush(display);
        } else if (e.type == ClientMessage && e.xclient.message_type == xdndFinished &&
                   static_cast<Window>(e.xclient.data.l[0]) == target) {
            break;
        }
    }
    XSync(display, False);
    if (xError) return 1;
    std::printf(delivered ? "taken\n" : "refused\n");
    return delivered ? 0 : 3;
}
