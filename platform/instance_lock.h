// The single-instance lock and the message a new instance sends to the running one.
// All four calls are mandatory; the lock is let go of when the object goes. A lock held by a live instance is never taken from it: only a
// lock whose holder has gone away is taken over.
#pragma once

#include <string>

namespace orlina {

class InstanceLock {
public:
    virtual ~InstanceLock() = default;
    // Takes the named lock; true when another live instance holds it already.
    virtual bool create(const std::string& name) = 0;
    // Tells the instance holding the lock the message name and waits, a bounded while, for it to
    // end and let go of the lock, which this one then takes. False when the lock is not ours
    // afterwards: the running instance did not take the message or did not end in time.
    virtual bool broadcast(const std::string& message) = 0;
    // A descriptor that becomes readable when a peer connects, -1 when this one holds no lock.
    virtual int listenDescriptor() = 0;
    // Takes one waiting peer and reads what it sent; false when nothing could be read, the peer
    // runs as another user, or it has already hung up (it gave up waiting for this one).
    virtual bool receive(std::string& message) = 0;
};

}  // namespace orlina
