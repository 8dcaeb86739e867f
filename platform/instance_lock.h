// The single-instance lock and the message a new instance sends to the running one.
#pragma once

#include <string>

namespace orlina {

class InstanceLock {
public:
    virtual ~InstanceLock() = default;
    // Takes the named lock; true when another live instance holds it already.
    virtual bool create(const std::string& name) = 0;
    // Tells the instance holding the lock the message name.
    virtual void broadcast(const std::string& message) = 0;
    // A descriptor that becomes readable when a peer connects, -1 when there is none.
    virtual int listenDescriptor() = 0;
    // Takes one waiting peer and reads what it sent; false when nothing could be read or the
    // peer runs as another user.
    virtual bool receive(std::string& message) = 0;
};

}  // namespace orlina
