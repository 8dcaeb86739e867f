#include "platform/pulse/pulse_mixer.h"

#include <pulse/introspect.h>
#include <pulse/subscribe.h>

namespace orlina {

namespace {
constexpr uint32_t kFullRaw = 65500;  // what the player writes for 100
constexpr uint32_t kMaxRaw = 65535;
}  // namespace

pa_volume_t PulseMixer::pulseFromRaw(uint32_t raw) {
    if (raw >= kFullRaw) return PA_VOLUME_NORM;
    // Rounds to nearest, as rawFromPulse does, so a value survives the round trip: raw 32768
    // becomes 32769, which reads back as 32768.
    return pa_volume_t((uint64_t(raw) * PA_VOLUME_NORM + kMaxRaw / 2) / kMaxRaw);
}

uint32_t PulseMixer::rawFromPulse(pa_volume_t volume) {
    if (volume >= PA_VOLUME_NORM) return kMaxRaw;
    return uint32_t((uint64_t(volume) * kMaxRaw + PA_VOLUME_NORM / 2) / PA_VOLUME_NORM);
}

PulseMixer::PulseMixer() : owned_(std::make_unique<PulseConnection>("Orlina Player mixer")), connection_(*owned_) {
    subscribe();
}

PulseMixer::PulseMixer(PulseConnection& shared, std::function<void()> changed)
    : changed_(std::move(changed)), connection_(shared) {
    subscribe();
}

void PulseMixer::subscribe() {
    PulseConnection::Hooks hooks;
    hooks.ready = [this](pa_context* c) {
        pending_ = 0;  // the questions to a context before were dropped with it
        refresh(c);
    };
    hooks.lost = [this](const std::string&) {
        pending_ = 0;
        forget();
    };
    // Changes are rare: any sink or server change reads the followed sink again.
    hooks.events = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER);
    hooks.event = [this](pa_context* c, pa_subscription_event_type_t, uint32_t) { refresh(c); };
    hooks.playbackSinkChanged = [this](pa_context* c) { refresh(c); };
    connection_.subscribe(std::move(hooks));
}

PulseMixer::~PulseMixer() {
    if (owned_) owned_->stopThread();
}

uint32_t PulseMixer::getVolume() { return cached_.load(); }

int PulseMixer::setVolume(uint32_t raw) {
    PulseConnection::Lock lock(connection_);
    pa_context* context = connection_.context();
    if (!context) return 1;
    if (!haveSink_) return 2;
    pa_cvolume volume = sinkVolume_;
    // Scaling keeps the balance between the channels.
    pa_cvolume_scale(&volume, pulseFromRaw(raw));
    pa_operation* op = pa_context_set_sink_volume_by_name(context, sinkName_.c_str(), &volume, nullptr, nullptr);
    if (!op) return 3;
    pa_operation_unref(op);
    // Read back at once, as the server will report it.
    sinkVolume_ = volume;
    cached_ = rawFromPulse(pa_cvolume_max(&volume));
    return 0;
}

void PulseMixer::refresh(pa_context* context) {
    // The default sink is asked for every time: it is where the playback sink falls back to.
    if (pa_operation* op = pa_context_get_server_info(context, onServerInfo, this)) pa_operation_unref(op);
}

void PulseMixer::ask(pa_context* context, const std::string& sinkName) {
    asked_ = sinkName;
    pa_operation* op = pa_context_get_sink_info_by_name(context, sinkName.c_str(), onSinkInfo, this);
    if (!op) return;
    ++pending_;
    pa_operation_unref(op);
}

void PulseMixer::keep(uint32_t raw) {
    if (cached_.exchange(raw) != raw && changed_) changed_();
}

void PulseMixer::forget() {
    haveSink_ = false;
    keep(0);
}

void PulseMixer::onServerInfo(pa_context* c, const pa_server_info* info, void* self) {
    auto& me = *static_cast<PulseMixer*>(self);
    me.defaultSink_ = info && info->default_sink_name ? info->default_sink_name : "";
    const std::string playback = me.connection_.playbackSink();
    if (!playback.empty()) {
        me.ask(c, playback);
    } else if (!me.defaultSink_.empty()) {
        me.ask(c, me.defaultSink_);
    } else {
        me.forget();
    }
}

void PulseMixer::onSinkInfo(pa_context* c, const pa_sink_info* info, int eol, void* self) {
    auto& me = *static_cast<PulseMixer*>(self);
    // The server answers in the order it was asked, each question ending with eol != 0. Only the
    // answer to the last question counts: the followed sink may have changed since the others.
    if (eol != 0) {
        if (me.pending_ > 0) --me.pending_;
        if (eol > 0 || me.pending_ > 0) return;
        // The sink went away since it was named: the playback sink falls back to the default.
        if (!me.defaultSink_.empty() && me.asked_ != me.defaultSink_) {
            me.ask(c, me.defaultSink_);
        } else {
            me.forget();
        }
        return;
    }
    if (!info || me.pending_ != 1) return;
    me.sinkName_ = info->name;
    me.sinkVolume_ = info->volume;
    me.haveSink_ = true;
    me.keep(rawFromPulse(pa_cvolume_max(&info->volume)));
}

}  // namespace orlina
