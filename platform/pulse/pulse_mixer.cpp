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
    return pa_volume_t((uint64_t(raw) * PA_VOLUME_NORM + kMaxRaw / 2) / kMaxRaw);
}

uint32_t PulseMixer::rawFromPulse(pa_volume_t volume) {
    if (volume >= PA_VOLUME_NORM) return kMaxRaw;
    return uint32_t((uint64_t(volume) * kMaxRaw + PA_VOLUME_NORM / 2) / PA_VOLUME_NORM);
}

PulseMixer::PulseMixer() : owned_(std::make_unique<PulseConnection>("Orlina Player mixer")), connection_(*owned_) {
    connection_.subscribe({[this](pa_context* c) { follow(c); }, [this](const std::string&) { forget(); }});
}

PulseMixer::PulseMixer(PulseConnection& shared, std::function<void()> changed)
    : changed_(std::move(changed)), connection_(shared) {
    connection_.subscribe({[this](pa_context* c) { follow(c); }, [this](const std::string&) { forget(); }});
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

void PulseMixer::follow(pa_context* context) {
    pa_context_set_subscribe_callback(context, onEvent, this);
    const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER);
    if (pa_operation* op = pa_context_subscribe(context, mask, nullptr, nullptr)) pa_operation_unref(op);
    refresh(context);
}

void PulseMixer::refresh(pa_context* context) {
    if (pa_operation* op = pa_context_get_server_info(context, onServerInfo, this)) pa_operation_unref(op);
}

void PulseMixer::keep(uint32_t raw) {
    if (cached_.exchange(raw) != raw && changed_) changed_();
}

void PulseMixer::forget() {
    haveSink_ = false;
    keep(0);
}

void PulseMixer::onEvent(pa_context* c, pa_subscription_event_type_t, uint32_t, void* self) {
    // Changes are rare: any sink or server change reads the default sink again.
    static_cast<PulseMixer*>(self)->refresh(c);
}

void PulseMixer::onServerInfo(pa_context* c, const pa_server_info* info, void* self) {
    auto& me = *static_cast<PulseMixer*>(self);
    if (!info || !info->default_sink_name) {
        me.forget();
        return;
    }
    if (pa_operation* op = pa_context_get_sink_info_by_name(c, info->default_sink_name, onSinkInfo, self))
        pa_operation_unref(op);
}

void PulseMixer::onSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* self) {
    auto& me = *static_cast<PulseMixer*>(self);
    if (eol < 0) {
        me.forget();  // the sink went away between the two questions
        return;
    }
    if (eol > 0 || !info) return;
    me.sinkName_ = info->name;
    me.sinkVolume_ = info->volume;
    me.haveSink_ = true;
    me.keep(rawFromPulse(pa_cvolume_max(&info->volume)));
}

}  // namespace orlina
