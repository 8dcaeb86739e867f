// A connection to the PulseAudio server on a threaded mainloop of its own, that never
// autospawns a server and, when there is none or it goes away, tries again every few seconds
// in the background so that a server that comes back is used again.
//
// One connection can serve several users (the player's mixer, FLAC sounds and songs): each
// subscribes its hooks. A shared connection outlives its users, and its thread is stopped
// (stopThread) before they go, so that no callback reaches a user that is gone.
//
// It also carries the sink its users play to (playbackSink): every stream they start goes there,
// and the mixer follows it. The output devices set it; empty means the server's default sink.
#pragma once

#include <pulse/context.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace orlina {

class PulseConnection {
public:
    struct Hooks {
        // Both run in the mainloop thread with the lock held.
        std::function<void(pa_context*)> ready;       // the context is ready (again)
        std::function<void(const std::string&)> lost;  // no server: could not connect, or it went away
        // The server's change events of the kinds in `events`. A context has one subscription,
        // so the connection holds it for all its users.
        pa_subscription_mask_t events = PA_SUBSCRIPTION_MASK_NULL;
        std::function<void(pa_context*, pa_subscription_event_type_t, uint32_t index)> event;
        // The playback sink was changed (lock held, context ready).
        std::function<void(pa_context*)> playbackSinkChanged;
    };

    explicit PulseConnection(const char* clientName, std::chrono::milliseconds retryEvery = std::chrono::seconds(2));
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // Adds a user's hooks; its ready hook runs at once when the context is ready already. Takes
    // the lock itself.
    void subscribe(Hooks hooks);
    // Stops the mainloop thread: no hook or stream callback runs after it returns. The lock and
    // every call below still work, the server's answers no longer arrive. Calling it again does
    // nothing.
    void stopThread();

    // Stops a shared connection's thread when it goes: declared after the connection's users, it
    // goes before them.
    class ThreadStopper {
    public:
        explicit ThreadStopper(PulseConnection& c) : connection_(c) {}
        ~ThreadStopper() { connection_.stopThread(); }
        ThreadStopper(const ThreadStopper&) = delete;
        ThreadStopper& operator=(const ThreadStopper&) = delete;

    private:
        PulseConnection& connection_;
    };

    // Holds the mainloop lock for a scope; every call below needs it.
    class Lock {
    public:
        explicit Lock(PulseConnection& c);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* loop_;
    };

    // With the lock held: sleeps, the lock let go meanwhile, until signal() is called (by a
    // stream's callback in the mainloop thread, or by another thread holding the lock).
    void wait();
    // With the lock held: wakes every thread in wait().
    void signal();

    // The context when it is ready, else null.
    pa_context* context() const;
    // Gives a connection attempt in progress up to `limit` to finish, then answers like context().
    pa_context* awaitReady(std::chrono::milliseconds limit);

    // The sink new streams are connected to; empty: the server's default. Any thread, no lock.
    std::string playbackSink() const;
    // With the lock held; tells every user's playbackSinkChanged when the name differs.
    void setPlaybackSink(const std::string& sinkName);

private:
    void connect();
    void subscribeEvents(pa_context* context);
    static void onEvent(pa_context* c, pa_subscription_event_type_t type, uint32_t index, void* self);
    void scheduleRetry();
    static void onState(pa_context* c, void* self);
    static void onRetry(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
    void failed(const std::string& why);

    std::string clientName_;
    std::vector<Hooks> hooks_;
    std::chrono::milliseconds retryEvery_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_time_event* retry_ = nullptr;
    mutable std::mutex sinkMutex_;  // playbackSink is read by threads that hold no mainloop lock
    std::string playbackSink_;
};

}  // namespace orlina
