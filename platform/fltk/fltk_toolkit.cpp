// Windows, the event queue, timers, registered messages, monitors and decoded images.
#include "platform/fltk/fltk_toolkit.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Tooltip.H>
#include <FL/x.H>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>

#include "platform/fltk/fltk_widgets.h"
#include "platform/fltk/fltk_window.h"
#include "platform/fltk/x11_window_props.h"
#include "platform/linux/display_scale.h"
#include "platform/linux/display_text.h"
#include "platform/toolkit.h"

namespace orlina {

namespace {

// A window manager decorates a new window a moment after it is mapped; its frame size is
// needed to put the frame, not the client, where the player asked.
void waitForDecoration(Window xid) {
    if (!x11::windowManagerRunning()) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < deadline) {
        x11::FrameExtents e = x11::frameExtents(xid);
        if (e.left || e.top || e.right || e.bottom) return;
        Fl::wait(0.01);
    }
}

// Whether a window is ours or lies inside one of ours (the movie player draws in a child).
bool isInside(Window candidate, Window ours) {
    for (int depth = 0; candidate && depth < 16; ++depth) {
        if (candidate == ours) return true;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(fl_display, candidate, &root, &parent, &children, &count)) return false;
        if (children) XFree(children);
        if (parent == root) return false;
        candidate = parent;
    }
    return false;
}

// Each pixel as a block of scale x scale.
DecodedImage enlarged(const DecodedImage& small, int scale) {
    DecodedImage large;
    large.width = small.width * scale;
    large.height = small.height * scale;
    large.rgba.resize(static_cast<size_t>(large.width) * large.height * 4);
    for (int y = 0; y < large.height; ++y)
        for (int x = 0; x < large.width; ++x)
            std::copy_n(&small.rgba[(static_cast<size_t>(y / scale) * small.width + x / scale) * 4], 4,
                        &large.rgba[(static_cast<size_t>(y) * large.width + x) * 4]);
    return large;
}

// FLTK's own sizes, for the parts of a window the player does not place itself: scroll bars,
// tooltips and the widgets of the message box. Set once, before the first window opens.
void scaleFltkDefaults() {
    static bool done = false;
    if (done) return;
    done = true;
    const int scale = displayScale();
    if (scale == 1) return;
    Fl::scrollbar_size(Fl::scrollbar_size() * scale);
    Fl_Tooltip::size(Fl_Tooltip::size() * scale);
    FL_NORMAL_SIZE *= scale;
}

}  // namespace

FltkToolkit::FltkToolkit() {
    static std::string controlFace = " Liberation Sans";
    Fl::set_font(fltk::ControlFont, controlFace.c_str());
    Fl::add_system_handler(forgetMovedPositions, this);
    watchWakes();
    // A window closed (by the window manager, a taskbar, a key of the desktop's) while the options
    // menu is open ends the menu, so that the close is answered instead of waiting behind it.
    queue_.closeQueued = [this] { dismissMenu(); };
}

FltkToolkit::~FltkToolkit() {
    Fl::remove_system_handler(forgetMovedPositions);
    watchInstance(nullptr);
    unwatchDescriptors();
    for (auto& [key, timer] : timers_) Fl::remove_timeout(timerFired, timer.get());
    timers_.clear();
    controls_.clear();
    for (auto& [number, window] : windows_) {
        window.widget->hide();
        delete window.widget;
    }
    windows_.clear();
}

FltkToolkit::Window* FltkToolkit::findWindow(int window) {
    auto it = windows_.find(window);
    return it == windows_.end() ? nullptr : &it->second;
}

// --- windows ---

bool FltkToolkit::openWindow(int window, int x, int y, int width, int height, const std::string& title,
                             uint32_t style) {
    if (width <= 0 || height <= 0) return false;
    x11::openDisplay();
    scaleFltkDefaults();
    closeWindow(window);
    // From here on in device pixels.
    x = toDevice(x);
    y = toDevice(y);
    width = toDevice(width);
    height = toDevice(height);

    auto* widget = new fltk::PlayerWindow(window, x, y, width, height, &queue_, &lastActive_);
    Window& w = windows_[window];
    w.widget = widget;
    w.title = title;
    w.resizable = (style & StyleSizeBorder) != 0;
    widget->copy_label(displayText(title).c_str());
    widget->xclass("orlina-player");
    if (w.resizable) {
        // A resizable window needs a resizable() widget in FLTK; an empty one in the far corner
        // keeps every control where it was put, as the player expects.
        auto* corner = new Fl_Box(width, height, 0, 0);
        widget->add(corner);
        widget->resizable(corner);
        widget->size_range(1, 1);
    } else {
        widget->size_range(width, height, width, height);
    }
    widget->show();
    waitForDecoration(fl_xid(widget));
    placeWindow(w, x, y, width, height);

    lastOpened_ = window;
    lastActive_ = window;
    Fl::flush();
    return true;
}

void FltkToolkit::placeWindow(Window& w, int x, int y, int width, int height) {
    // Device pixels: the frame's outer corner and the client area's size.
    positions_.clear();
    lastFrameChange_ = std::chrono::steady_clock::now();
    // FLTK keeps the client at the position it is given and lets the frame sit around it.
    const ::Window xid = fl_xid(w.widget);
    const x11::FrameExtents e = x11::frameExtents(xid);
    int cx = 0, cy = 0;
    // A manager that refused before may have given in since: the last move asked for is done.
    if (w.movesRefused && x11::clientPosition(xid, cx, cy) && cx == w.askedX && cy == w.askedY)
        w.movesRefused = false;
    w.askedX = x + e.left;
    w.askedY = y + e.top;
    w.widget->resize(w.askedX, w.askedY, width, height);
    if (!(e.left || e.top || e.right || e.bottom)) return;
    // A window manager moves the frame in its own time; the caller reads the position next, so
    // the move is waited for. One that refuses moves (as tiling managers do) would make every
    // later move wait in vain, and centring asks for one in every pass of the main loop: after
    // one refusal, moves are only asked for.
    if (w.movesRefused) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < deadline) {
        if (x11::clientPosition(xid, cx, cy) && cx == w.askedX && cy == w.askedY) return;
        Fl::wait(0.005);
    }
    w.movesRefused = true;
}

void FltkToolkit::closeWindow(int window) {
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    for (auto t = timers_.begin(); t != timers_.end();) {
        if (t->first.first == window) {
            Fl::remove_timeout(timerFired, t->second.get());
            t = timers_.erase(t);
        } else {
            ++t;
        }
    }
    std::erase_if(controls_, [window](const auto& entry) { return entry.second.window == window; });
    fltk::PlayerWindow* widget = it->second.widget;
    positions_.clear();
    lastFrameChange_ = std::chrono::steady_clock::now();
    windows_.erase(it);
    widget->hide();
    // Deleted at the next event pass, so that a callback running now never sees it vanish.
    Fl::delete_widget(widget);
    if (lastActive_ == window) lastActive_ = -1;
    if (lastOpened_ == window) lastOpened_ = -1;
}

bool FltkToolkit::windowExists(int window) { return findWindow(window) != nullptr; }

void FltkToolkit::setWindowTitle(int window, const std::string& title) {
    Window* w = findWindow(window);
    if (!w) return;
    w->title = title;
    w->widget->copy_label(displayText(title).c_str());
}

std::string FltkToolkit::windowTitle(int window) {
    Window* w = findWindow(window);
    return w ? w->title : std::string();
}

void FltkToolkit::setWindowColor(int window, uint32_t rgb) {
    Window* w = findWindow(window);
    if (!w) return;
    const Fl_Color colour = fl_rgb_color(static_cast<uchar>(rgb >> 16), static_cast<uchar>(rgb >> 8),
                                         static_cast<uchar>(rgb));
    w->widget->color(colour);
    // Controls without a background of their own show the window's.
    for (auto& [number, c] : controls_) {
        if (c.window != window || c.backSet) continue;
        if (c.kind == Kind::Text || c.kind == Kind::Frame || c.kind == Kind::Image || c.kind == Kind::CheckBox ||
            c.kind == Kind::Slider)
            c.widget->color(colour);
    }
    w->widget->redraw();
}

// The frame's position costs two round trips to the X server, and the main loop asks for it in
// every pass, about ten times a second. Once the frame has settled it is kept until the X server
// reports a change: a move or resize (ConfigureNotify, also sent by a window manager that moves the frame),
// a new parent, mapping, or a change of the frame's size (_NET_FRAME_EXTENTS). FLTK reads the
// events in every pass, so an idle pass asks the server nothing.
int FltkToolkit::forgetMovedPositions(void* event, void* data) {
    auto* self = static_cast<FltkToolkit*>(data);
    const XEvent* e = static_cast<const XEvent*>(event);
    switch (e->type) {
        case ConfigureNotify:
        case ReparentNotify:
        case GravityNotify:
        case MapNotify:
        case UnmapNotify:
            self->positions_.erase(e->xany.window);
            self->lastFrameChange_ = std::chrono::steady_clock::now();
            break;
        case PropertyNotify: {
            static const Atom frameExtents = XInternAtom(fl_display, "_NET_FRAME_EXTENTS", False);
            if (e->xproperty.atom == frameExtents) {
                self->positions_.erase(e->xany.window);
                self->lastFrameChange_ = std::chrono::steady_clock::now();
            }
            break;
        }
        default:
            break;
    }
    return 0;  // FLTK handles every event as before
}

FltkToolkit::Position FltkToolkit::framePosition(Window& w) {
    const ::Window xid = fl_xid(w.widget);
    if (xid == 0) return Position{w.widget->x(), w.widget->y(), {}};  // not shown: no frame yet
    // A window manager finishes its work on a frame in its own time, and not every step of it
    // reaches us as an event: for a while after the last change seen, the position is read
    // afresh (one reading serves the x and the y that a pass asks for). Once the frame has been
    // still that long, the kept position stands until the next event.
    constexpr auto Settling = std::chrono::seconds(2);
    constexpr auto OnePass = std::chrono::milliseconds(10);
    const auto now = std::chrono::steady_clock::now();
    auto known = positions_.find(xid);
    if (known != positions_.end() && (now - lastFrameChange_ >= Settling || now - known->second.read < OnePass))
        return known->second;
    int x = w.widget->x(), y = w.widget->y();
    x11::clientPosition(xid, x, y);
    const x11::FrameExtents e = x11::frameExtents(xid);
    return positions_[xid] = Position{x - e.left, y - e.top, now};
}

int FltkToolkit::windowX(int window) {
    Window* w = findWindow(window);
    return w ? toLogical(framePosition(*w).x) : 0;
}

int FltkToolkit::windowY(int window) {
    Window* w = findWindow(window);
    return w ? toLogical(framePosition(*w).y) : 0;
}

int FltkToolkit::windowWidth(int window) {
    Window* w = findWindow(window);
    return w ? toLogical(w->widget->w()) : 0;
}

int FltkToolkit::windowHeight(int window) {
    Window* w = findWindow(window);
    return w ? toLogical(w->widget->h()) : 0;
}

WindowState FltkToolkit::windowState(int window) {
    Window* w = findWindow(window);
    if (!w || !w->widget->shown()) return WindowState::Normal;
    const ::Window xid = fl_xid(w->widget);
    if (x11::isIconic(xid) || !w->widget->visible()) return WindowState::Minimised;
    if (x11::hasNetState(xid, "_NET_WM_STATE_MAXIMIZED_VERT") && x11::hasNetState(xid, "_NET_WM_STATE_MAXIMIZED_HORZ"))
        return WindowState::Maximised;
    return WindowState::Normal;
}

void FltkToolkit::resizeWindow(int window, int x, int y, int width, int height) {
    Window* w = findWindow(window);
    if (!w) return;
    // In device pixels; a kept value stays exactly as the X server has it.
    const int newWidth = width == KeepValue ? w->widget->w() : toDevice(width);
    const int newHeight = height == KeepValue ? w->widget->h() : toDevice(height);
    if (newWidth <= 0 || newHeight <= 0) return;
    // A position the player read and gives back unchanged keeps the window exactly where it is,
    // also between two of the player's pixels on a HiDPI screen.
    const Position at = framePosition(*w);
    const int newX = x == KeepValue || x == toLogical(at.x) ? at.x : toDevice(x);
    const int newY = y == KeepValue || y == toLogical(at.y) ? at.y : toDevice(y);
    if (!w->resizable) w->widget->size_range(newWidth, newHeight, newWidth, newHeight);
    placeWindow(*w, newX, newY, newWidth, newHeight);
    Fl::flush();
}

uint64_t FltkToolkit::windowHandle(int window) {
    Window* w = findWindow(window);
    return w ? static_cast<uint64_t>(fl_xid(w->widget)) : 0;
}

// FLTK's double-buffered windows never flicker when they repaint, so there is nothing to switch.
void FltkToolkit::setSmartRefresh(int, bool) {}

void FltkToolkit::setTopmost(int window, bool on) {
    Window* w = findWindow(window);
    if (!w) return;
    const ::Window xid = fl_xid(w->widget);
    if (x11::windowManagerRunning())
        x11::requestNetState(xid, on, "_NET_WM_STATE_ABOVE");
    else if (on)
        x11::raise(xid);
}

void FltkToolkit::repaintWindow(int window) {
    Window* w = findWindow(window);
    if (!w) return;
    w->widget->redraw();
    Fl::flush();
}

int FltkToolkit::activeWindow() {
    if (!fl_display) return -1;
    const unsigned long focus = x11::focusedWindow();
    if (focus) {
        for (auto& [number, w] : windows_)
            if (w.widget->shown() && isInside(focus, fl_xid(w.widget))) return number;
        return -1;
    }
    // With a window manager, no focus means none of our windows is active. Without one the
    // focus follows the pointer, and the window the user clicked last, or opened last, counts.
    if (x11::windowManagerRunning()) return -1;
    return findWindow(lastActive_) ? lastActive_ : -1;
}

// --- messages ---

int64_t FltkToolkit::registerMessage(const std::string& name) {
    auto it = messages_.find(name);
    if (it != messages_.end()) return it->second;
    return messages_[name] = nextMessage_++;
}

void FltkToolkit::setWindowCallback(WindowCallback callback) { callback_ = std::move(callback); }

// --- events and timers ---

ToolkitEvent FltkToolkit::pollEvent() {
    Fl::check();
    return queue_.take();
}

void FltkToolkit::setDropFilter(DropFilter filter) { queue_.setDropFilter(std::move(filter)); }

std::string FltkToolkit::droppedText() { return queue_.droppedText(); }

void FltkToolkit::addTimer(int window, int timer, int intervalMs) {
    if (!findWindow(window)) return;
    removeTimer(window, timer);
    auto entry = std::make_unique<Timer>();
    entry->queue = &queue_;
    entry->timer = timer;
    // Like the system timers the player was written for: nothing fires faster than every 10 ms.
    entry->seconds = std::max(intervalMs, 10) / 1000.0;
    Fl::add_timeout(entry->seconds, timerFired, entry.get());
    timers_[{window, timer}] = std::move(entry);
}

void FltkToolkit::removeTimer(int window, int timer) {
    auto it = timers_.find({window, timer});
    if (it == timers_.end()) return;
    Fl::remove_timeout(timerFired, it->second.get());
    timers_.erase(it);
}

void FltkToolkit::timerFired(void* data) {
    auto* timer = static_cast<Timer*>(data);
    timer->queue->push(TimerEvent, timer->timer, 0);
    Fl::repeat_timeout(timer->seconds, timerFired, data);
}

// --- monitors and images ---

MonitorRect FltkToolkit::monitor(int index) {
    x11::openDisplay();
    if (index < 0 || index >= Fl::screen_count()) return {};
    MonitorRect r;
    Fl::screen_xywh(r.x, r.y, r.width, r.height, index);
    return {toLogical(r.x), toLogical(r.y), toLogical(r.width), toLogical(r.height)};
}

void FltkToolkit::setDoubleSizeImages(DoubleSizeImages lookup) { doubleSize_ = std::move(lookup); }

uint64_t FltkToolkit::decodeImage(int, const unsigned char* data, size_t size) {
    DecodedImage pixels = decodeImageData(data, size);
    if (!pixels.ok()) return 0;
    if (displayScale() != 1) {
        // A picture drawn at twice the size stays sharp; any other is shown with its pixels
        // doubled, so that it still fills the control the player made for it.
        DecodedImage sharp;
        if (doubleSize_) {
            const auto [large, largeSize] = doubleSize_(data, size);
            if (large) sharp = decodeImageData(large, largeSize);
        }
        const int scale = displayScale();
        if (sharp.ok() && sharp.width == pixels.width * scale && sharp.height == pixels.height * scale)
            pixels = std::move(sharp);
        else
            pixels = enlarged(pixels, scale);
    }
    // Handles are never reused: a control keeps showing its picture even when the player
    // decodes another one under the same number.
    const uint64_t handle = nextImage_++;
    Image& image = images_[handle];
    image.pixels = std::move(pixels);
    image.picture = std::make_unique<Fl_RGB_Image>(image.pixels.rgba.data(), image.pixels.width,
                                                   image.pixels.height, 4);
    return handle;
}

Fl_RGB_Image* FltkToolkit::pictureOf(uint64_t image) {
    auto it = images_.find(image);
    return it == images_.end() ? nullptr : it->second.picture.get();
}

}  // namespace orlina
