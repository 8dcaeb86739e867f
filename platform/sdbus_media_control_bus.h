// The media control bus on Linux: MPRIS2 on the session bus through sd-bus. The player owns
// the name org.mpris.MediaPlayer2.orlina and serves /org/mpris/MediaPlayer2. Calls and
// property writes are answered at once and queued; poll() hands them to the main loop.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "platform/media_control_bus.h"

struct sd_bus;
struct sd_bus_slot;

namespace orlina {

class SdbusMediaControlBus : public MediaControlBus {
public:
    // Connects to the session bus and asks for the player's name; null, with the reason in
    // `error`, when there is no session bus.
    static std::unique_ptr<SdbusMediaControlBus> connect(std::string& error);
    ~SdbusMediaControlBus() override;
    SdbusMediaControlBus(const SdbusMediaControlBus&) = delete;
    SdbusMediaControlBus& operator=(const SdbusMediaControlBus&) = delete;

    bool poll(MediaControlRequest& request) override;
    void publish(const MediaControlSnapshot& snapshot) override;
    void seeked(int64_t positionUs) override;

    // For the handlers of the bus's calls.
    void enqueue(const MediaControlRequest& request) { queue_.push_back(request); }
    const MediaControlSnapshot& current() const { return current_; }

private:
    explicit SdbusMediaControlBus(sd_bus* bus) : bus_(bus) {}
    // A lost connection is said once; the player goes on without media controls.
    void lose(int error);

    sd_bus* bus_;
    sd_bus_slot* rootSlot_ = nullptr;
    sd_bus_slot* playerSlot_ = nullptr;
    sd_bus_slot* nameSlot_ = nullptr;
    bool lost_ = false;
    std::deque<MediaControlRequest> queue_;
    MediaControlSnapshot current_;
};

}  // namespace orlina
