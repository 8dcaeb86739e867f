/*
 * Keeps one PulseAudio context alive on a threaded mainloop and passes its state changes and
 * events to the hooks of several users. The constructor starts the first attempt, and onState
 * reports how it ends. A failure goes through failed() to a timer, whose callback calls connect()
 * again, so the cycle runs until a context is ready. The mainloop lock guards the context, the
 * hooks and the timer; only the sink name has a mutex of its own.
 */
#include "platform/pulse/pulse_connection.h"

#include <pulse/error.h>
#include <pulse/timeval.h>
#include <sys/time.h>

#include <thread>

namespace orlina {

PulseConnection::PulseConnection(const char* clientName, std::chrono::milliseconds retryEvery)
    : clientName_(clientName), retryEvery_(retryEvery) {
    // Without a mainloop loop_ stays null and the object remains usable: locks do nothing and
    // context() answers null.
    loop_ = pa_threaded_mainloop_new();
    if (!loop_) return;
    pa_threaded_mainloop_set_name(loop_, "orlina-pulse");
    if (pa_threaded_mainloop_start(loop_) < 0) {
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
        return;
    }
    // The thread is already running, so the context may only be touched under the lock.
    Lock lock(*this);
    connect();
}

PulseConnection::~PulseConnection() {
    if (!loop_) return;
    {
        // The lock must be released before the stop below, which joins a thread that may need it
        // to finish.
        Lock lock(*this);
        if (retry_) pa_threaded_mainloop_get_api(loop_)->time_free(retry_);
        if (context_) {
            // Disconnecting changes the state, and with the callback still set that would report a
            // loss and start a new retry.
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
    }
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
}

PulseConnection::Lock::Lock(PulseConnection& c) : loop_(c.loop_) {
    if (loop_) pa_threaded_mainloop_lock(loop_);
}

PulseConnection::Lock::~Lock() {
    if (loop_) pa_threaded_mainloop_unlock(loop_);
}

void PulseConnection::subscribe(Hooks hooks) {
    Lock lock(*this);
    // Stored first, so that the mask built below already includes this user's events. When no
    // context is ready, onState does the rest later.
    hooks_.push_back(std::move(hooks));
    pa_context* ready = context();
    if (!ready) return;
    if (hooks_.back().events != PA_SUBSCRIPTION_MASK_NULL) subscribeEvents(ready);
    if (hooks_.back().ready) hooks_.back().ready(ready);
}

void PulseConnection::subscribeEvents(pa_context* context) {
    unsigned mask = PA_SUBSCRIPTION_MASK_NULL;
    // A new subscription replaces the previous one, so it has to ask for the union of all users'
    // kinds.
    for (const auto& hooks : hooks_) mask |= hooks.events;
    pa_context_set_subscribe_callback(context, onEvent, this);
    if (pa_operation* op = pa_context_subscribe(context, pa_subscription_mask_t(mask), nullptr, nullptr))
        pa_operation_unref(op);
}

void PulseConnection::onEvent(pa_context* c, pa_subscription_event_type_t type, uint32_t index, void* self) {
    auto& me = *static_cast<PulseConnection*>(self);
    const auto facility = unsigned(type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK);
    for (const auto& hooks : me.hooks_) {
        // A facility is a bit position in the mask: a server event has facility 7 and matches bit
        // 0x80. Without this test users would receive kinds that only others asked for.
        if (hooks.event && (unsigned(hooks.events) & (1u << facility))) hooks.event(c, type, index);
    }
}

std::string PulseConnection::playbackSink() const {
    std::lock_guard<std::mutex> lock(sinkMutex_);
    return playbackSink_;
}

void PulseConnection::setPlaybackSink(const std::string& sinkName) {
    {
        std::lock_guard<std::mutex> lock(sinkMutex_);
        if (playbackSink_ == sinkName) return;
        playbackSink_ = sinkName;
    }
    // The mutex is released by now, so a hook can call playbackSink() without deadlock. With no
    // ready context the name is only stored.
    pa_context* ready = context();
    if (!ready) return;
    for (const auto& hooks : hooks_) {
        if (hooks.playbackSinkChanged) hooks.playbackSinkChanged(ready);
    }
}

void PulseConnection::stopThread() {
    if (loop_) pa_threaded_mainloop_stop(loop_);
}

void PulseConnection::wait() {
    // A wake-up doesn't say what changed, so callers check their own condition again in a loop.
    if (loop_) pa_threaded_mainloop_wait(loop_);
}

void PulseConnection::signal() {
    if (loop_) pa_threaded_mainloop_signal(loop_, 0);
}

pa_context* PulseConnection::context() const {
    return context_ && pa_context_get_state(context_) == PA_CONTEXT_READY ? context_ : nullptr;
}

pa_context* PulseConnection::awaitReady(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (context_ && std::chrono::steady_clock::now() < deadline) {
        // Read afresh on each turn, because a retry may replace the context while the lock is
        // released. A failed attempt ends the wait early.
        const pa_context_state_t state = pa_context_get_state(context_);
        if (!PA_CONTEXT_IS_GOOD(state) || state == PA_CONTEXT_READY) break;
        // The mainloop thread needs the lock to move the connection on.
        pa_threaded_mainloop_unlock(loop_);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        pa_threaded_mainloop_lock(loop_);
    }
    return context();
}

void PulseConnection::connect() {
    if (context_) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), clientName_.c_str());
    if (!context_) {
        failed("cannot create a PulseAudio context");
        return;
    }
    pa_context_set_state_callback(context_, onState, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        failed(pa_strerror(pa_context_errno(context_)));
}

void PulseConnection::failed(const std::string& why) {
    for (const auto& hooks : hooks_) {
        // Runs for every failed attempt, so a hook must tolerate being told repeatedly.
        if (hooks.lost) hooks.lost(why);
    }
    scheduleRetry();
}

void PulseConnection::scheduleRetry() {
    // At most one timer is pending, however many failures are reported.
    if (retry_) return;
    struct timeval when;
    gettimeofday(&when, nullptr);
    pa_timeval_add(&when, pa_usec_t(std::chrono::microseconds(retryEvery_).count()));
    retry_ = pa_threaded_mainloop_get_api(loop_)->time_new(pa_threaded_mainloop_get_api(loop_), &when, onRetry, this);
}

void PulseConnection::onRetry(pa_mainloop_api* api, pa_time_event* event, const struct timeval*, void* self) {
    auto& me = *static_cast<PulseConnection*>(self);
    api->time_free(event);
    // Cleared before connecting: if connect() fails at once, scheduleRetry() must find no timer
    // pending, or the retries would end here.
    me.retry_ = nullptr;
    me.connect();
}

void PulseConnection::onState(pa_context* c, void* self) {
    auto& me = *static_cast<PulseConnection*>(self);
    switch (pa_context_get_state(c)) {
        case PA_CONTEXT_READY:
            me.subscribeEvents(c);
            for (const auto& hooks : me.hooks_) {
                if (hooks.ready) hooks.ready(c);
            }
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            // The context is replaced by the retry, outside its own callback.
            me.failed(pa_strerror(pa_context_errno(c)));
            break;
        default:
            break;
    }
}

}  // namespace orlina
