// The sound server's sinks, followed on the player's shared connection, and the one the listener
// chose. While the chosen sink is there it is the connection's playback sink, so that every new
// song, FLAC sound and movie plays to it and the mixer follows it; while it is not (a USB DAC
// pulled out, or missing at start), the playback sink is the server's default.
//
// The player's streams already playing are kept on the playback sink: a choice moves them at
// once, and so do a chosen sink's going and coming back. The player's streams are the sink inputs
// of this process, which also finds those that libmpv opens on connections of its own.
#pragma once

#include <pulse/introspect.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/output_devices.h"
#include "platform/pulse/pulse_connection.h"

namespace orlina {

class PulseOutputDevices : public OutputDevices {
public:
    // The connection must outlive the object, its thread stopped before the object goes.
    explicit PulseOutputDevices(PulseConnection& shared);

    std::vector<OutputSink> sinks() override;
    void choose(const std::string& sinkName) override;

private:
    struct KnownSink {
        uint32_t index;
        OutputSink sink;
    };

    // All below run in the mainloop thread or with its lock held.
    void list(pa_context* context);
    void onSinkEvent(pa_context* context, pa_subscription_event_type_t type, uint32_t index);
    void apply(pa_context* context);
    void moveOurStreams(pa_context* context);
    static void onSink(pa_context* c, const pa_sink_info* info, int eol, void* self);
    static void onSinkInput(pa_context* c, const pa_sink_input_info* info, int eol, void* self);

    PulseConnection& connection_;
    std::string chosen_;
    std::vector<KnownSink> heard_;    // the listing under way
    std::vector<KnownSink> current_;  // the last complete listing, kept current by the removals
    int listings_ = 0;                // listings asked for and not yet complete
    bool listed_ = false;             // a listing has completed since the context became ready
    uint32_t targetIndex_ = PA_INVALID_INDEX;  // the chosen sink's index while it is there

    std::mutex mutex_;  // the copy the main thread reads without waiting for the mainloop
    std::vector<OutputSink> shown_;
};

}  // namespace orlina
