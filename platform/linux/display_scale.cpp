#include "platform/linux/display_scale.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orlina {

namespace {

// From 1.5 times the usual 96 dpi the normal skin is too small to use comfortably; desktops
// switch to twice the size there too.
constexpr double HiDpiThreshold = 144.0;
constexpr double MillimetresPerInch = 25.4;

// Xft.dpi from the resource database the desktop put on the root window (xrdb).
double xftDpiOf(Display* display) {
    const char* resources = XResourceManagerString(display);
    if (!resources) return 0;
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (!database) return 0;
    char* type = nullptr;
    XrmValue value{};
    double dpi = 0;
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
        char* end = nullptr;
        dpi = std::strtod(value.addr, &end);
        if (end == value.addr || !std::isfinite(dpi) || dpi < 0) dpi = 0;
    }
    XrmDestroyDatabase(database);
    return dpi;
}

double screenDpiOf(Display* display) {
    const int screen = DefaultScreen(display);
    const int millimetres = DisplayWidthMM(display, screen);
    if (millimetres <= 0) return 0;
    return DisplayWidth(display, screen) * MillimetresPerInch / millimetres;
}

int decide() {
    const char* environment = std::getenv("ORLINA_SCALE");
    double xftDpi = 0, screenDpi = 0;
    // Asked only when the environment leaves the choice open: a connection of its own, closed
    // again at once, so the answer never depends on whether FLTK has opened its display yet.
    if (!environment || !*environment || (std::strcmp(environment, "1") != 0 && std::strcmp(environment, "2") != 0)) {
        if (Display* display = XOpenDisplay(nullptr)) {
            xftDpi = xftDpiOf(display);
            screenDpi = screenDpiOf(display);
            XCloseDisplay(display);
        }
    }
    std::string ignored;
    const int scale = chooseDisplayScale(environment, xftDpi, screenDpi, ignored);
    if (!ignored.empty()) std::fprintf(stderr, "orlina-player: %s\n", ignored.c_str());
    return scale;
}

}  // namespace

int chooseDisplayScale(const char* environment, double xftDpi, double screenDpi, std::string& ignored) {
    ignored.clear();
    if (environment && *environment) {
        if (std::strcmp(environment, "1") == 0) return 1;
        if (std::strcmp(environment, "2") == 0) return 2;
        ignored = std::string("ORLINA_SCALE=") + environment +
                  " is ignored: it may be 1 (normal size) or 2 (twice the size); the screen's resolution decides.";
    }
    const double dpi = xftDpi > 0 ? xftDpi : screenDpi;
    return dpi >= HiDpiThreshold ? 2 : 1;
}

int displayScale() {
    static const int scale = decide();
    return scale;
}

}  // namespace orlina
