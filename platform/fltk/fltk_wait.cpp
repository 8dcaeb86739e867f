// Waiting for something to happen: FLTK's own blocking wait, woken by window events, timers,
// other threads and watched descriptors.
#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>

#include "platform/fltk/fltk_toolkit.h"

namespace orlina {

namespace {

// One pipe for the whole process, made on first use and never closed, so that a thread may wake
// the main loop before the toolkit is built or after it is gone without touching a closed
// descriptor. It is non-blocking: FLTK's own Fl::awake writes to a blocking pipe, which would
// stall the sound server's thread should the main thread not read for a while (a file dialog).
struct WakePipe {
    int fds[2] = {-1, -1};
    // Set by a wake until the main thread has read the pipe: many wakes meanwhile write one byte.
    std::atomic<bool> pending{false};
    WakePipe() {
        if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) fds[0] = fds[1] = -1;
    }
};

WakePipe& wakePipe() {
    static WakePipe* pipe = new WakePipe;  // never destroyed: threads may still wake at exit
    return *pipe;
}

void wakeRead(int fd, void*) {
    wakePipe().pending.store(false);
    char buffer[64];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
}

}  // namespace

void FltkToolkit::wakeFromAnyThread() {
    WakePipe& pipe = wakePipe();
    if (pipe.fds[1] < 0 || pipe.pending.exchange(true)) return;
    const char byte = 1;
    if (write(pipe.fds[1], &byte, 1) < 0) {
        // A full pipe already holds a wake.
    }
}

void FltkToolkit::watchWakes() {
    if (wakePipe().fds[0] >= 0) Fl::add_fd(wakePipe().fds[0], FL_READ, wakeRead, nullptr);
}

void FltkToolkit::watchDescriptor(int fd, std::function<void()> readable) {
    if (fd < 0) return;
    if (watched_.count(fd)) Fl::remove_fd(fd, FL_READ);
    auto& entry = watched_[fd] = std::make_unique<std::function<void()>>(std::move(readable));
    Fl::add_fd(fd, FL_READ, descriptorReadable, entry.get());
}

void FltkToolkit::descriptorReadable(int, void* data) {
    auto* readable = static_cast<std::function<void()>*>(data);
    if (*readable) (*readable)();
}

void FltkToolkit::unwatchDescriptors() {
    for (auto& [fd, entry] : watched_) Fl::remove_fd(fd, FL_READ);
    watched_.clear();
    if (wakePipe().fds[0] >= 0) Fl::remove_fd(wakePipe().fds[0], FL_READ);
}

bool FltkToolkit::waitForEvent(int timeoutMs) {
    if (!queue_.empty()) return true;
    // FLTK runs the timers that are due at the start of a wait, and would then sleep with their
    // events queued: they are run first, without waiting.
    Fl::check();
    if (!queue_.empty()) return true;
    // Drawing may make round trips to the X server, and the events read along with their replies
    // wait in XCB's queue, where neither the connection's descriptor nor Xlib's queue (which
    // FLTK's wait looks at) shows them. Drawn now, nothing is left for the wait to draw, and
    // asking Xlib to read moves such events into its queue: then they are handled at once.
    Fl::flush();
    if (fl_display && XEventsQueued(fl_display, QueuedAfterReading) > 0) return true;
    // Serves the X connection, the timers and the descriptors.
    Fl::wait(timeoutMs / 1000.0);
    return true;
}

}  // namespace orlina
