// A stand-in for a desktop's media-key daemon, for the tests of the player binary: it grabs the
// Next, Previous and Play keys on the root window, whatever modifiers are down, and answers each
// press with the matching call of the desktop media controls (Next, Previous, PlayPause) to the
// first player on the session bus, as the daemons of GNOME and KDE do. While it runs, the player
// no longer gets those keys as key events: only what it reads of the keyboard itself.
//   orlina-keyd                 runs until killed; prints "ready" once the grabs hold, then
//                               "press NAME" for each press and "reply NAME ok|ERROR" for each answer
//   orlina-keyd keymap KEYSYM   prints 1 when the server's keymap has the key down now, else 0
#include <X11/XF86keysym.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <systemd/sd-bus.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* PlayerPrefix = "org.mpris.MediaPlayer2.";

struct Binding {
    unsigned long keysym;
    const char* method;
    KeyCode code = 0;
};

Binding bindings[] = {
    {XF86XK_AudioNext, "Next"},
    {XF86XK_AudioPrev, "Previous"},
    {XF86XK_AudioPlay, "PlayPause"},
};

bool grabRefused = false;

int onError(Display*, XErrorEvent* e) {
    if (e->error_code == BadAccess) grabRefused = true;
    return 0;
}

// The first name on the bus that a media player owns, as a daemon picks the player it talks to.
std::string findPlayer(sd_bus* bus) {
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    std::string found;
    if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames",
                           &error, &reply, "") >= 0 &&
        sd_bus_message_enter_container(reply, 'a', "s") > 0) {
        const char* name = nullptr;
        while (found.empty() && sd_bus_message_read(reply, "s", &name) > 0)
            if (std::strncmp(name, PlayerPrefix, std::strlen(PlayerPrefix)) == 0) found = name;
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    return found;
}

int onReply(sd_bus_message* reply, void* method, sd_bus_error*) {
    const sd_bus_error* error = sd_bus_message_get_error(reply);
    std::printf("reply %s %s\n", static_cast<const char*>(method), error ? error->name : "ok");
    std::fflush(stdout);
    return 0;
}

void callPlayer(sd_bus* bus, const char* method) {
    std::printf("press %s\n", method);
    const std::string player = findPlayer(bus);
    if (player.empty()) {
        std::printf("reply %s no-player\n", method);
    } else {
        // Asynchronous, as a daemon must not hang on a player that answers late.
        int r = sd_bus_call_method_async(bus, nullptr, player.c_str(), "/org/mpris/MediaPlayer2",
                                         "org.mpris.MediaPlayer2.Player", method, onReply,
                                         const_cast<char*>(method), "");
        if (r < 0) std::printf("reply %s send-failed %s\n", method, std::strerror(-r));
    }
    std::fflush(stdout);
}

int printKeymap(Display* d, const char* keysymName) {
    KeySym sym = XStringToKeysym(keysymName);
    KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
    if (code == 0) {
        std::fprintf(stderr, "orlina-keyd: no key %s\n", keysymName);
        return 2;
    }
    char keys[32];
    XQueryKeymap(d, keys);
    std::printf("%d\n", (keys[code / 8] >> (code % 8)) & 1);
    return 0;
}

int runDaemon(Display* d) {
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) {
        std::fprintf(stderr, "orlina-keyd: no session bus\n");
        return 2;
    }
    const Window root = DefaultRootWindow(d);
    XSetErrorHandler(onError);
    for (Binding& b : bindings) {
        b.code = XKeysymToKeycode(d, b.keysym);
        if (b.code != 0) XGrabKey(d, b.code, AnyModifier, root, False, GrabModeAsync, GrabModeAsync);
    }
    XSync(d, False);
    if (grabRefused) {
        std::fprintf(stderr, "orlina-keyd: another client holds the keys\n");
        return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    for (;;) {
        while (XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type != KeyPress) continue;
            for (const Binding& b : bindings)
                if (b.code != 0 && e.xkey.keycode == b.code) callPlayer(bus, b.method);
        }
        while (sd_bus_process(bus, nullptr) > 0) {
        }
        pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0}};
        poll(fds, 2, 100);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "orlina-keyd: no X display\n");
        return 2;
    }
    if (argc == 1) return runDaemon(d);  // until killed
    int result = 2;
    if (argc >= 3 && std::strcmp(argv[1], "keymap") == 0) {
        result = printKeymap(d, argv[2]);
    } else {
        std::fprintf(stderr, "usage: orlina-keyd [keymap KEYSYM]\n");
    }
    XCloseDisplay(d);
    return result;
}
