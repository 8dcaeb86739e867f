// The single-instance lock and the message a new instance sends to the running one.
//
// Contract for a backend:
//  - Mandatory: create, called once and first, from the main thread; broadcast, only after
//    create answered HeldByOther; serve. The lock is let go of when the object goes.
//  - A lock held by a live instance is never taken from it: only a lock whose holder has gone
//    away is taken over. Whatever the surroundings, either this instance holds the lock, or
//    another one does, or create says Unavailable and why: never "running without a lock".
//  - Optional: problem (a lock that never fails needs none).
#pragma once

#include <functional>
#include <string>

namespace orlina {

class InstanceLock {
public:
    enum class Claim {
        Ours,         // this instance holds the lock now
        HeldByOther,  // another live instance holds it: broadcast to it
        Unavailable,  // the lock can be neither taken nor found: problem() says why
    };
    // Called on the lock's own thread, never on the main thread: it must do only thread-safe
    // things (hand the message over to the main thread and wake it).
    using MessageHandler = std::function<void(const std::string& message)>;

    virtual ~InstanceLock() = default;
    // Takes the named lock, or finds the instance that holds it.
    virtual Claim create(const std::string& name) = 0;
    // Tells the instance holding the lock the message name and waits, a bounded while, for it to
    // end and let go of the lock, which this one then takes. False when the lock is not ours
    // afterwards: the running instance did not take the message or did not end in time.
    virtual bool broadcast(const std::string& message) = 0;
    // From the moment the lock is ours until it is let go of, each message from a peer of the
    // same user that still waits for the answer reaches onMessage, on the lock's own thread; so
    // a newer instance is heard while the main thread is held elsewhere (a modal dialog running
    // its own loop). May be given before the lock is taken. Once serve(nullptr) has returned,
    // no handler given earlier runs any more.
    virtual void serve(MessageHandler onMessage) = 0;
    // Why the last create or broadcast failed, for the user; empty when nothing failed.
    virtual std::string problem() const { return {}; }
};

}  // namespace orlina
