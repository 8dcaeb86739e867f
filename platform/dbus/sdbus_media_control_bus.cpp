/*
 * Runs the session bus connection on its own thread and exchanges data with the main loop under
 * mutex_. State flows out through publish, seeked and notify, which store it and write to the
 * eventfd; serve then wakes from its poll and emitPending sends it. Requests flow in through
 * accept, called by the handlers inside sd_bus_process, and wait in queue_ until the main loop
 * calls poll. Once lost_ is set, the outgoing methods return at once.
 */
#include "platform/dbus/sdbus_media_control_bus.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/dbus/mpris_vtables.h"

namespace orlina {

namespace {

// Only an error reply is reported. Waiting in the queue for the name is a successful answer and
// prints nothing.
int onNameReply(sd_bus_message* reply, void*, sd_bus_error*) {
    const sd_bus_error* error = sd_bus_message_get_error(reply);
    if (error)
        std::fprintf(stderr, "orlina-player: the media controls could not take the name %s on the session bus: %s\n",
                     MprisBusName, error->message ? error->message : error->name);
    return 0;
}

// sd_bus_get_timeout gives an absolute time on CLOCK_MONOTONIC, so the current time must come from
// the same clock.
uint64_t monotonicUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1'000'000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

// The poll timeout until sd-bus's next deadline (a call of its own waiting for a reply), or -1.
int timeoutMs(sd_bus* bus) {
    uint64_t until = 0;
    if (sd_bus_get_timeout(bus, &until) < 0 || until == UINT64_MAX) return -1;
    const uint64_t now = monotonicUs();
    if (until <= now) return 0;
    // Rounded up, since a wait cut short would wake the loop before the deadline: 1500 µs gives 2
    // ms and 300 µs gives 1 ms, not 0. The cap of one minute keeps the value within an int; waking
    // early is harmless, as serve works the timeout out anew on each pass.
    return static_cast<int>(std::min<uint64_t>((until - now + 999) / 1000, 60'000));
}

}  // namespace

std::unique_ptr<SdbusMediaControlBus> SdbusMediaControlBus::connect(std::string& error) {
    sd_bus* bus = nullptr;
    int r = sd_bus_open_user(&bus);
    if (r < 0) {
        error = std::string("no session bus (") + std::strerror(-r) + ")";
        return nullptr;
    }
    const int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        error = std::string("the media controls cannot start (") + std::strerror(errno) + ")";
        sd_bus_flush_close_unref(bus);
        return nullptr;
    }
    // From here the object owns the connection and the eventfd, so the failure path below just
    // returns and the destructor closes both. The thread is not yet running then, which is why the
    // destructor checks joinable.
    std::unique_ptr<SdbusMediaControlBus> self(new SdbusMediaControlBus(bus, wakeFd));
    // Both interfaces are registered before the name is requested, so a client that finds the name
    // also finds the object behind it.
    r = sd_bus_add_object_vtable(bus, &self->rootSlot_, MprisObjectPath, MprisRootInterface, mprisRootVtable(),
                                 self.get());
    if (r >= 0)
        r = sd_bus_add_object_vtable(bus, &self->playerSlot_, MprisObjectPath, MprisPlayerInterface,
                                     mprisPlayerVtable(), self.get());
    // A newer instance takes the name over from an older one that is about to end, and an older
    // one that is still there hands it over; the answer comes later, so start-up never waits.
    if (r >= 0)
        r = sd_bus_request_name_async(bus, &self->nameSlot_, MprisBusName,
                                      SD_BUS_NAME_ALLOW_REPLACEMENT | SD_BUS_NAME_REPLACE_EXISTING | SD_BUS_NAME_QUEUE,
                                      onNameReply, nullptr);
    if (r < 0) {
        error = std::string("the session bus refused the media controls (") + std::strerror(-r) + ")";
        return nullptr;
    }
    // From here on only the bus thread touches the connection.
    self->thread_ = std::thread(&SdbusMediaControlBus::serve, self.get());
    return self;
}

// The order matters: once the thread is joined, this thread is the connection's only user and may
// drop the slots, and they go before the connection they belong to.
SdbusMediaControlBus::~SdbusMediaControlBus() {
    if (thread_.joinable()) {
        // Set before the wake; the other way round, the bus thread could use up the wake, still
        // read false and go back to sleep in poll.
        stopping_.store(true);
        wake();
        thread_.join();
    }
    notifications_.abandon();
    sd_bus_slot_unref(nameSlot_);
    sd_bus_slot_unref(playerSlot_);
    sd_bus_slot_unref(rootSlot_);
    sd_bus_flush_close_unref(bus_);
    ::close(wakeFd_);
}

// Callers store their data before this call, so the woken thread finds it. Several wakes before
// one read add up in the counter and cost a single pass.
void SdbusMediaControlBus::wake() {
    const uint64_t one = 1;
    if (write(wakeFd_, &one, sizeof one) < 0) {
        // The counter is already set: the bus thread wakes all the same.
    }
}

void SdbusMediaControlBus::lose(int error) {
    if (lost_.exchange(true)) return;
    std::fprintf(stderr, "orlina-player: the session bus connection was lost (%s); the media controls are off.\n",
                 std::strerror(-error));
}

// Each pass handles the incoming messages until none is left, sends what the main thread has
// stored, then sleeps until the socket, the eventfd or sd-bus's own deadline needs it.
void SdbusMediaControlBus::serve() {
    while (!stopping_.load()) {
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                served_ = latest_;
            }
            // Called without mutex_: a handler run from here may call accept, which locks it.
            const int r = sd_bus_process(bus_, nullptr);
            if (r < 0) {
                lose(r);
                return;
            }
            if (r == 0) break;
        }
        emitPending();
        // Asked after emitPending, because signals that could not be written at once make sd-bus
        // want to wait for output as well.
        const int events = sd_bus_get_events(bus_);
        if (events < 0) {
            lose(events);
            return;
        }
        pollfd fds[2] = {{sd_bus_get_fd(bus_), static_cast<short>(events), 0}, {wakeFd_, POLLIN, 0}};
        if (::poll(fds, 2, timeoutMs(bus_)) < 0 && errno != EINTR) {
            lose(-errno);
            return;
        }
        // The read sets the counter back to zero; without it poll would return at once on every
        // pass. A wake that comes after the read stays counted and ends the next poll.
        if (fds[1].revents & POLLIN) {
            uint64_t count = 0;
            if (read(wakeFd_, &count, sizeof count) < 0) {
                // Nothing was counted: another read took it.
            }
        }
    }
}

// The pending items are swapped out under the lock and sent after it is released, so the main
// thread never waits for the bus. Property changes go out before seeks.
void SdbusMediaControlBus::emitPending() {
    std::vector<const char*> changed;
    std::vector<int64_t> seeks;
    std::optional<SongNotice> notice;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        changed.swap(changed_);
        seeks.swap(seeks_);
        notice.swap(notice_);
        // The signal carries the values the getters give: those of the newest snapshot.
        served_ = latest_;
    }
    if (!changed.empty()) {
        // sd-bus expects a list of names that ends with a null pointer.
        changed.push_back(nullptr);
        int r = sd_bus_emit_properties_changed_strv(bus_, MprisObjectPath, MprisPlayerInterface,
                                                    const_cast<char**>(changed.data()));
        if (r < 0 && r != -ENOTCONN) lose(r);
    }
    for (int64_t position : seeks) {
        int r = sd_bus_emit_signal(bus_, MprisObjectPath, MprisPlayerInterface, "Seeked", "x", position);
        if (r < 0 && r != -ENOTCONN) lose(r);
    }
    if (notice) notifications_.send(bus_, *notice);
}

// The check and the push share one lock, so holdActions cannot slip in between them.
int SdbusMediaControlBus::accept(const MediaControlRequest& request, sd_bus_error* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Refused rather than kept: a press that does nothing for minutes and then acts, together
    // with every other press made meanwhile, is worse for a listener than a clear "not now".
    if (!heldBy_.empty())
        return sd_bus_error_setf(error, MprisBusyError,
                                 "The player is waiting for %s to be closed; try again once it is closed.",
                                 heldBy_.c_str());
    queue_.push_back(request);
    // Runs with mutex_ held, so the callback must not call poll, publish or another method here
    // that locks it.
    if (queued_) queued_();
    return 0;
}

void SdbusMediaControlBus::onRequest(std::function<void()> queued) {
    std::lock_guard<std::mutex> lock(mutex_);
    queued_ = std::move(queued);
}

// Hands out one request per call, oldest first, and leaves `request` untouched when there is none.
// Requests accepted before holdActions stay in the queue.
bool SdbusMediaControlBus::poll(MediaControlRequest& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.empty()) return false;
    request = queue_.front();
    queue_.pop_front();
    return true;
}

void SdbusMediaControlBus::holdActions(const std::string& what) {
    std::lock_guard<std::mutex> lock(mutex_);
    heldBy_ = what.empty() ? std::string("a dialog") : what;
}

void SdbusMediaControlBus::releaseActions() {
    std::lock_guard<std::mutex> lock(mutex_);
    heldBy_.clear();
}

// Notes which properties differ from the last snapshot. Names gather in changed_ until the bus
// thread takes them: if the volume changes twice before that, one signal goes out with the newest
// value.
void SdbusMediaControlBus::publish(const MediaControlSnapshot& snapshot) {
    if (lost_.load()) return;
    bool changes = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const MediaControlSnapshot& before = latest_;
        auto note = [&](bool differs, const char* name) {
            if (!differs) return;
            changes = true;
            // This compares pointers, not text, which works because each name comes from a single
            // literal below.
            if (std::find(changed_.begin(), changed_.end(), name) == changed_.end()) changed_.push_back(name);
        };
        note(before.status != snapshot.status, "PlaybackStatus");
        note(before.loop != snapshot.loop, "LoopStatus");
        note(before.shuffle != snapshot.shuffle, "Shuffle");
        note(before.volume != snapshot.volume, "Volume");
        // The track's fields all belong to the one Metadata property, so a change in any of them
        // announces the whole of it.
        note(before.trackId != snapshot.trackId || before.lengthUs != snapshot.lengthUs ||
                 before.title != snapshot.title || before.path != snapshot.path || before.artists != snapshot.artists ||
                 before.album != snapshot.album || before.trackNumber != snapshot.trackNumber ||
                 before.artPath != snapshot.artPath,
             "Metadata");
        note(before.canGoNext != snapshot.canGoNext, "CanGoNext");
        note(before.canGoPrevious != snapshot.canGoPrevious, "CanGoPrevious");
        note(before.canPlay != snapshot.canPlay, "CanPlay");
        note(before.canPause != snapshot.canPause, "CanPause");
        note(before.canSeek != snapshot.canSeek, "CanSeek");
        // Must come after the comparisons, since `before` refers to latest_ itself.
        latest_ = snapshot;
    }
    if (changes) wake();
}

void SdbusMediaControlBus::notify(const SongNotice& notice) {
    if (lost_.load()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        notice_ = notice;
    }
    wake();
}

// Unlike a notice, a seek does not replace the one before it: each position gets its own Seeked
// signal, in order.
void SdbusMediaControlBus::seeked(int64_t positionUs) {
    if (lost_.load()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        seeks_.push_back(positionUs);
    }
    wake();
}

}  // namespace orlina
