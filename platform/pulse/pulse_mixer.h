// The speakers' volume: the volume of the sink the player plays to (its connection's playback
// sink, else the PulseAudio default sink), in the raw range 0..65535.
//
// Raw values and PulseAudio volumes are proportional (raw 65535 ~ PA_VOLUME_NORM), except that
// the top step, from 65500 on, is exactly PA_VOLUME_NORM: a written 65500 is full volume and
// reads back as 65535. Volumes above PA_VOLUME_NORM read as 65535.
//
// Nothing here waits for the server: a mainloop thread follows that sink and keeps its volume at
// hand, and writes are sent without waiting for an answer.
#pragma once

#include <pulse/introspect.h>
#include <pulse/volume.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/mixer.h"
#include "platform/pulse/pulse_connection.h"

namespace orlina {

class PulseMixer : public Mixer {
public:
    // On a connection of its own, or on the player's shared one (which must outlive it, its
    // thread stopped before the mixer goes).
    PulseMixer();
    // changed, when given, is called on the connection's thread whenever the volume read changes.
    explicit PulseMixer(PulseConnection& shared, std::function<void()> changed = {});
    ~PulseMixer() override;

    uint32_t getVolume() override;
    int setVolume(uint32_t raw) override;

    static pa_volume_t pulseFromRaw(uint32_t raw);
    static uint32_t rawFromPulse(pa_volume_t volume);

private:
    void subscribe();
    void refresh(pa_context* context);
    void ask(pa_context* context, const std::string& sinkName);
    void forget();
    static void onServerInfo(pa_context* c, const pa_server_info* info, void* self);
    static void onSinkInfo(pa_context* c, const pa_sink_info* info, int eol, void* self);

    // Stores a new reading, telling `changed_` when it differs (mainloop lock held).
    void keep(uint32_t raw);

    std::atomic<uint32_t> cached_{0};
    const std::function<void()> changed_;
    // Mainloop lock held: the sink asked for last (answers about any other are stale), the
    // default sink as last seen, and the sink followed with its volume.
    std::string asked_;
    int pending_ = 0;  // questions about a sink not yet answered
    std::string defaultSink_;
    std::string sinkName_;
    pa_cvolume sinkVolume_{};
    bool haveSink_ = false;
    std::unique_ptr<PulseConnection> owned_;  // its thread is stopped first thing in the destructor
    PulseConnection& connection_;
};

}  // namespace orlina
