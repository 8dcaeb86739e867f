/*
 * Moves media control traffic both ways over one sd-bus connection. poll() lets sd_bus_process run
 * the registered handlers, then hands out one queued request, while publish() and seeked() send
 * signals the other way. The snapshot in current_ is shared by publishing and answering. Once
 * lose() has run, nothing more is processed or sent, though requests already queued can still be
 * taken.
 */
#include "platform/sdbus_media_control_bus.h"

#include <systemd/sd-bus.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/mpris_vtables.h"

namespace orlina {

namespace {

// A flood of calls must not hold up the player's own work: the rest waits for the next pass.
constexpr int MessagesPerPoll = 64;

// Waiting in the queue for the name is not an error reply, so it passes in silence and the objects
// stay registered.
int onNameReply(sd_bus_message* reply, void*, sd_bus_error*) {
    const sd_bus_error* error = sd_bus_message_get_error(reply);
    if (error)
        std::fprintf(stderr, "orlina-player: the media controls could not take the name %s on the session bus: %s\n",
                     MprisBusName, error->message ? error->message : error->name);
    return 0;
}

}  // namespace

std::unique_ptr<SdbusMediaControlBus> SdbusMediaControlBus::connect(std::string& error) {
    sd_bus* bus = nullptr;
    int r = sd_bus_open_user(&bus);
    if (r < 0) {
        error = std::string("no session bus (") + std::strerror(-r) + ")";
        return nullptr;
    }
    // From here self owns the connection, so the failing return below closes it and drops the
    // slots made so far.
    std::unique_ptr<SdbusMediaControlBus> self(new SdbusMediaControlBus(bus));
    // The handlers get this raw pointer as userdata, so the slots must be released before the
    // object is gone.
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
    // r still holds the first failure, since each step above runs only after the one before
    // succeeded.
    if (r < 0) {
        error = std::string("the session bus refused the media controls (") + std::strerror(-r) + ")";
        return nullptr;
    }
    return self;
}

SdbusMediaControlBus::~SdbusMediaControlBus() {
    // Slots go before their connection; one never set is null, which the unref accepts. Dropping
    // nameSlot_ also cancels a reply still awaited.
    sd_bus_slot_unref(nameSlot_);
    sd_bus_slot_unref(playerSlot_);
    sd_bus_slot_unref(rootSlot_);
    sd_bus_flush_close_unref(bus_);
}

void SdbusMediaControlBus::lose(int error) {
    if (lost_) return;
    lost_ = true;
    std::fprintf(stderr, "orlina-player: the session bus connection was lost (%s); the media controls are off.\n",
                 std::strerror(-error));
}

bool SdbusMediaControlBus::poll(MediaControlRequest& request) {
    // A result above 0 means some work was done, so the loop ends when the bus is idle, fails or
    // has used up its passes.
    for (int i = 0; !lost_ && i < MessagesPerPoll; ++i) {
        int r = sd_bus_process(bus_, nullptr);
        if (r < 0) lose(r);
        if (r <= 0) break;
    }
    if (queue_.empty()) return false;
    request = queue_.front();
    queue_.pop_front();
    return true;
}

void SdbusMediaControlBus::publish(const MediaControlSnapshot& snapshot) {
    const MediaControlSnapshot before = current_;
    // Replaced before the signal is sent, because sd-bus fetches the changed values through the
    // vtable while it builds that signal.
    current_ = snapshot;
    if (lost_) return;
    std::vector<const char*> changed;
    auto note = [&](bool differs, const char* name) {
        if (differs) changed.push_back(name);
    };
    note(before.status != snapshot.status, "PlaybackStatus");
    note(before.loop != snapshot.loop, "LoopStatus");
    note(before.shuffle != snapshot.shuffle, "Shuffle");
    note(before.volume != snapshot.volume, "Volume");
    note(before.trackId != snapshot.trackId || before.lengthUs != snapshot.lengthUs ||
             before.title != snapshot.title || before.path != snapshot.path,
         "Metadata");
    note(before.canGoNext != snapshot.canGoNext, "CanGoNext");
    note(before.canGoPrevious != snapshot.canGoPrevious, "CanGoPrevious");
    note(before.canPlay != snapshot.canPlay, "CanPlay");
    note(before.canPause != snapshot.canPause, "CanPause");
    note(before.canSeek != snapshot.canSeek, "CanSeek");
    if (changed.empty()) return;
    // sd-bus finds the end of the list by this null pointer.
    changed.push_back(nullptr);
    int r = sd_bus_emit_properties_changed_strv(bus_, MprisObjectPath, MprisPlayerInterface,
                                                const_cast<char**>(changed.data()));
    // -ENOTCONN alone does not mark the bus lost here; a failing sd_bus_process in poll() does.
    if (r < 0 && r != -ENOTCONN) lose(r);
}

void SdbusMediaControlBus::seeked(int64_t positionUs) {
    if (lost_) return;
    int r = sd_bus_emit_signal(bus_, MprisObjectPath, MprisPlayerInterface, "Seeked", "x", positionUs);
    if (r < 0 && r != -ENOTCONN) lose(r);
}

}  // namespace orlina
