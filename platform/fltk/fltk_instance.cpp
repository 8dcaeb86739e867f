// Hearing a newer instance: the lock's thread hands its message to the main thread.
#include <FL/Fl.H>
#include <fcntl.h>
#include <unistd.h>

#include "platform/fltk/fltk_toolkit.h"
#include "platform/fltk/gtk_dialogs.h"

namespace orlina {

void FltkToolkit::watchInstance(InstanceLock* lock) {
    if (instance_) instance_->serve(nullptr);  // from here on, no message reaches this toolkit
    {
        std::lock_guard<std::mutex> hold(inboxMutex_);
        if (gtkCall_) gtk::cancelCall(gtkCall_);
        gtkCall_ = 0;
    }
    instance_ = lock;
    if (!lock) {
        if (instanceWake_[0] >= 0) {
            Fl::remove_fd(instanceWake_[0]);
            for (int& fd : instanceWake_) ::close(fd);
            instanceWake_[0] = instanceWake_[1] = -1;
        }
        return;
    }
    if (instanceWake_[0] < 0) {
        if (pipe2(instanceWake_, O_CLOEXEC | O_NONBLOCK) != 0) {
            instanceWake_[0] = instanceWake_[1] = -1;
            return;
        }
        Fl::add_fd(instanceWake_[0], FL_READ, instanceWoken, this);
    }
    lock->serve([this](const std::string& message) { instanceMessage(message); });
}

void FltkToolkit::instanceMessage(const std::string& message) {
    std::lock_guard<std::mutex> hold(inboxMutex_);
    inbox_.push_back(message);
    const char byte = 1;
    if (write(instanceWake_[1], &byte, 1) < 0) {
        // A full pipe already holds a wake-up for the queued messages.
    }
    // FLTK's loop serves the pipe, but an open GTK file dialog holds the main thread in GTK's
    // loop, which serves only GTK's own sources: the same messages are offered there too, and
    // whichever loop turns first takes them.
    if (!gtkCall_) gtkCall_ = gtk::callFromLoop(instanceCalledFromGtk, this);
}

void FltkToolkit::instanceWoken(int fd, void* data) {
    char buffer[64];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
    static_cast<FltkToolkit*>(data)->takeInstanceMessages();
}

int FltkToolkit::instanceCalledFromGtk(void* data) {
    auto* self = static_cast<FltkToolkit*>(data);
    {
        std::lock_guard<std::mutex> hold(self->inboxMutex_);
        self->gtkCall_ = 0;
    }
    self->takeInstanceMessages();
    return 0;  // run once
}

void FltkToolkit::takeInstanceMessages() {
    std::vector<std::string> messages;
    {
        std::lock_guard<std::mutex> hold(inboxMutex_);
        messages.swap(inbox_);
    }
    for (const std::string& message : messages) {
        auto it = messages_.find(message);
        if (it != messages_.end() && callback_) callback_(0, it->second, 0, 0);
    }
}

}  // namespace orlina
