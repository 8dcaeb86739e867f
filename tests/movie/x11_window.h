// A plain X11 window for the movie facility to draw into, and what it shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace orlina::testing {

// Packed RGB, three bytes a pixel, row after row.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    bool oneColour() const;
    // Mean absolute difference per channel against a picture of the same size; 255 otherwise.
    double difference(const Picture& other) const;
    // The part from (x, y) on, w x h.
    Picture crop(int x, int y, int w, int h) const;
};

class X11Window {
public:
    // Fails the running test, naming the X server, when no display can be opened.
    X11Window(int x, int y, int width, int height);
    ~X11Window();
    X11Window(const X11Window&) = delete;
    X11Window& operator=(const X11Window&) = delete;

    bool ok() const { return display_ != nullptr; }
    uint64_t id() const { return window_; }
    Picture grab();

private:
    Display* display_ = nullptr;
    unsigned long window_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace orlina::testing
