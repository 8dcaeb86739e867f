// The media control bus on Linux: MPRIS2 on the session bus through sd-bus. The player owns
// the name org.mpris.MediaPlayer2.orlina and serves /org/mpris/MediaPlayer2.
//
// The bus is served from a thread of its own, so that callers are answered at every moment,
// also while the main loop is held by the About box, a file dialog or a message box. That thread
// is the only user of the sd-bus connection once it runs. The main thread hands it snapshots and
// seeks, and takes the queued calls and property writes from it, all through one mutex; property
// reads are answered from a copy of the latest snapshot taken before each message, so that one
// GetAll never mixes two snapshots. While the loop is held, actions are refused with
// org.mpris.MediaPlayer2.orlina.Error.Busy instead of being queued.
//
// The same thread sends the song notifications over the same connection: the main thread hands
// over the newest one, and the bus thread passes it to the notification sender.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <systemd/sd-bus.h>

#include "platform/dbus/notification_sender.h"
#include "platform/desktop_notifier.h"
#include "platform/media_control_bus.h"

namespace orlina {

constexpr const char* MprisBusyError = "org.mpris.MediaPlayer2.orlina.Error.Busy";

class SdbusMediaControlBus : public MediaControlBus, public DesktopNotifier {
public:
    // Connects to the session bus, asks for the player's name and starts serving; null, with the
    // reason in `error`, when there is no session bus.
    static std::unique_ptr<SdbusMediaControlBus> connect(std::string& error);
    ~SdbusMediaControlBus() override;
    SdbusMediaControlBus(const SdbusMediaControlBus&) = delete;
    SdbusMediaControlBus& operator=(const SdbusMediaControlBus&) = delete;

    bool poll(MediaControlRequest& request) override;
    void publish(const MediaControlSnapshot& snapshot) override;
    void seeked(int64_t positionUs) override;
    void holdActions(const std::string& what) override;
    void releaseActions() override;
    void notify(const SongNotice& notice) override;

    // Called on the bus thread each time a request is queued for the main loop, so that the loop
    // can be woken to take it.
    void onRequest(std::function<void()> queued);

    // For the handlers of the bus's calls, on the bus thread: queues the request for the main
    // loop and returns 0, or, while the loop is held, fills `error` and returns its negative code.
    int accept(const MediaControlRequest& request, sd_bus_error* error);
    // The snapshot the message being handled is answered from (bus thread only).
    const MediaControlSnapshot& current() const { return served_; }

private:
    SdbusMediaControlBus(sd_bus* bus, int wakeFd) : bus_(bus), wakeFd_(wakeFd) {}
    void serve();
    // Sends the PropertiesChanged and Seeked signals the main thread asked for (bus thread).
    void emitPending();
    void wake();
    // A lost connection is said once; the player goes on without media controls.
    void lose(int error);

    sd_bus* bus_;
    int wakeFd_;  // an eventfd: the main thread has something for the bus thread, or it must end
    sd_bus_slot* rootSlot_ = nullptr;
    sd_bus_slot* playerSlot_ = nullptr;
    sd_bus_slot* nameSlot_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> lost_{false};

    std::mutex mutex_;
    // Guarded by mutex_.
    std::deque<MediaControlRequest> queue_;
    MediaControlSnapshot latest_;
    std::vector<const char*> changed_;  // property names, each at most once
    std::vector<int64_t> seeks_;
    std::string heldBy_;  // what holds the main loop; empty when nothing does
    std::function<void()> queued_;
    std::optional<SongNotice> notice_;  // not yet handed to the sender

    // Bus thread only.
    MediaControlSnapshot served_;
    NotificationSender notifications_;
};

}  // namespace orlina
