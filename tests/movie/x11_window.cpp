/*
 * Opens a plain black X11 window and reads its pixels back as packed RGB, so that tests can
 * compare what is on screen with reference pictures. Picture does the comparing and cropping in
 * memory, without the X server. If no display can be opened, the window object stays unusable:
 * ok() is false, grab gives an empty picture and the destructor has nothing to release.
 */
#include "tests/movie/x11_window.h"
#include "platform/toolkit.h"

// gtest first: Xlib defines None as a macro.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>

namespace orlina::testing {

// Compares the pixels from the second on with the first; an empty picture therefore counts as one
// colour.
bool Picture::oneColour() const {
    for (size_t i = 3; i + 2 < rgb.size(); i += 3)
        if (rgb[i] != rgb[0] || rgb[i + 1] != rgb[1] || rgb[i + 2] != rgb[2]) return false;
    return true;
}

double Picture::difference(const Picture& other) const {
    // Empty pictures get the largest value too, which keeps two failed grabs from passing as equal
    // and avoids a division by zero.
    if (width != other.width || height != other.height || rgb.empty() || rgb.size() != other.rgb.size())
        return 255.0;
    uint64_t sum = 0;
    for (size_t i = 0; i < rgb.size(); ++i) sum += static_cast<uint64_t>(std::abs(int(rgb[i]) - int(other.rgb[i])));
    return double(sum) / double(rgb.size());
}

Picture Picture::crop(int x, int y, int w, int h) const {
    Picture out;
    // The corner is clamped before the size, so that width - x cannot be negative. In a picture
    // 640 wide, x = 600 with w = 100 gives a part 40 wide.
    x = std::clamp(x, 0, width);
    y = std::clamp(y, 0, height);
    out.width = std::clamp(w, 0, width - x);
    out.height = std::clamp(h, 0, height - y);
    for (int row = 0; row < out.height; ++row) {
        auto from = rgb.begin() + (size_t(y + row) * width + x) * 3;
        out.rgb.insert(out.rgb.end(), from, from + size_t(out.width) * 3);
    }
    return out;
}

X11Window::X11Window(int x, int y, int width, int height) : width_(width), height_(height) {
    display_ = XOpenDisplay(nullptr);
    if (!display_) {
        ADD_FAILURE() << "X server: cannot open display '" << (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "")
                      << "' (run the test through tests/harness.sh)";
        return;
    }
    int screen = DefaultScreen(display_);
    window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), x, y, width, height, 0,
                                  BlackPixel(display_, screen), BlackPixel(display_, screen));
    XStoreName(display_, window_, "movie facility test");
    XMapWindow(display_, window_);
    // Waits until the server has handled the requests, so the window exists before its id is given
    // to another client.
    XSync(display_, False);
}

X11Window::~X11Window() {
    if (!display_) return;
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
}

Picture X11Window::grab() {
    Picture p;
    if (!display_) return p;
    // Lets the server finish this connection's earlier requests before the pixels are read.
    XSync(display_, False);
    XImage* image = XGetImage(display_, window_, 0, 0, width_, height_, AllPlanes, ZPixmap);
    if (!image) return p;
    p.width = width_;
    p.height = height_;
    p.rgb.reserve(size_t(width_) * height_ * 3);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            unsigned long px = XGetPixel(image, x, y);
            // The fixed shifts fit masks of ff0000, ff00 and ff: pixel 0x102030 gives 16, 32 and
            // 48.
            p.rgb.push_back(uint8_t((px & image->red_mask) >> 16));
            p.rgb.push_back(uint8_t((px & image->green_mask) >> 8));
            p.rgb.push_back(uint8_t(px & image->blue_mask));
        }
    XDestroyImage(image);
    return p;
}

}  // namespace orlina::testing
