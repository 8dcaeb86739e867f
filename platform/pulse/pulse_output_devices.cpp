#include "platform/pulse/pulse_output_devices.h"

#include <pulse/proplist.h>
#include <pulse/subscribe.h>
#include <unistd.h>

#include <algorithm>

namespace orlina {

namespace {

// The server's name for its default sink, which it resolves when a stream is moved there; a
// stream moved to the default this way keeps following the default.
constexpr const char* DefaultSinkName = "@DEFAULT_SINK@";

bool fromThisProcess(const pa_sink_input_info& info) {
    // libpulse puts the process id into every client's properties, and the server gives each
    // stream its client's properties.
    const char* pid = pa_proplist_gets(info.proplist, PA_PROP_APPLICATION_PROCESS_ID);
    return pid && std::to_string(getpid()) == pid;
}

}  // namespace

PulseOutputDevices::PulseOutputDevices(PulseConnection& shared) : connection_(shared) {
    PulseConnection::Hooks hooks;
    hooks.ready = [this](pa_context* c) {
        listings_ = 0;  // the questions to a context before were dropped with it
        list(c);
    };
    hooks.lost = [this](const std::string&) {
        // Another server may not have the sink: the default until a listing says it has.
        current_.clear();
        listed_ = false;
        targetIndex_ = PA_INVALID_INDEX;
        connection_.setPlaybackSink("");
        std::lock_guard<std::mutex> lock(mutex_);
        shown_.clear();
    };
    hooks.events = PA_SUBSCRIPTION_MASK_SINK;
    hooks.event = [this](pa_context* c, pa_subscription_event_type_t type, uint32_t index) {
        onSinkEvent(c, type, index);
    };
    connection_.subscribe(std::move(hooks));
}

std::vector<OutputSink> PulseOutputDevices::sinks() {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_;
}

void PulseOutputDevices::choose(const std::string& sinkName) {
    PulseConnection::Lock lock(connection_);
    chosen_ = sinkName;
    // Without a server, the next listing applies the choice.
    if (pa_context* context = connection_.context(); context && listed_) apply(context);
}

void PulseOutputDevices::list(pa_context* context) {
    pa_operation* op = pa_context_get_sink_info_list(context, onSink, this);
    if (!op) return;
    ++listings_;
    pa_operation_unref(op);
}

void PulseOutputDevices::onSinkEvent(pa_context* context, pa_subscription_event_type_t type, uint32_t index) {
    if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_REMOVE) {
        list(context);
        return;
    }
    // A sink that goes is dropped at once, without waiting for a listing: a stream started in
    // between would be refused by the server.
    current_.erase(std::remove_if(current_.begin(), current_.end(), [&](const KnownSink& s) { return s.index == index; }),
                   current_.end());
    apply(context);
}

void PulseOutputDevices::onSink(pa_context* c, const pa_sink_info* info, int eol, void* self) {
    auto& me = *static_cast<PulseOutputDevices*>(self);
    if (eol == 0) {
        if (info) me.heard_.push_back({info->index, {info->name, info->description ? info->description : info->name}});
        return;
    }
    // The answers of one listing all come before those of the next one asked: a listing with
    // another behind it is stale by the time it completes.
    if (me.listings_ > 0) --me.listings_;
    if (eol > 0 && me.listings_ == 0) {
        me.current_ = std::move(me.heard_);
        me.listed_ = true;
        me.apply(c);
    }
    me.heard_.clear();
}

void PulseOutputDevices::apply(pa_context* context) {
    {
        std::vector<OutputSink> shown;
        for (const KnownSink& s : current_) shown.push_back(s.sink);
        std::lock_guard<std::mutex> lock(mutex_);
        shown_ = std::move(shown);
    }
    const auto chosen = std::find_if(current_.begin(), current_.end(),
                                     [&](const KnownSink& s) { return !chosen_.empty() && s.sink.name == chosen_; });
    const bool present = chosen != current_.end();
    targetIndex_ = present ? chosen->index : PA_INVALID_INDEX;
    const std::string target = present ? chosen_ : "";
    if (target == connection_.playbackSink()) return;
    connection_.setPlaybackSink(target);
    moveOurStreams(context);
}

void PulseOutputDevices::moveOurStreams(pa_context* context) {
    if (pa_operation* op = pa_context_get_sink_input_info_list(context, onSinkInput, this)) pa_operation_unref(op);
}

void PulseOutputDevices::onSinkInput(pa_context* c, const pa_sink_input_info* info, int eol, void* self) {
    auto& me = *static_cast<PulseOutputDevices*>(self);
    if (eol != 0 || !info || !fromThisProcess(*info)) return;
    // The playback sink as it is when the answer comes: it may have changed since the question.
    const std::string target = me.connection_.playbackSink();
    if (!target.empty() && info->sink == me.targetIndex_) return;
    const char* to = target.empty() ? DefaultSinkName : target.c_str();
    if (pa_operation* op = pa_context_move_sink_input_by_name(c, info->index, to, nullptr, nullptr))
        pa_operation_unref(op);
}

}  // namespace orlina
