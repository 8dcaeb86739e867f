// The single-instance lock on Linux: a per-user Unix domain socket. A live instance listens on
// it; a new instance that can connect knows one runs, and sends it the message name. A socket
// file is removed only when connecting to it is refused (its instance is gone).
#pragma once

#include <string>

#include "platform/instance_lock.h"

namespace orlina {

class UnixInstanceLock : public InstanceLock {
public:
    UnixInstanceLock() = default;
    ~UnixInstanceLock() override;
    bool create(const std::string& name) override;
    bool broadcast(const std::string& message) override;
    int listenDescriptor() override;
    bool receive(std::string& message) override;
    // Lets go of the lock: its socket's name first, then the listener, then the last peer.
    void release();

    // The socket's path for a lock name: in $XDG_RUNTIME_DIR, else in /tmp/orlina-UID (0700).
    static std::string socketPath(const std::string& name);

private:
    enum class TakeOver { Taken, HeldByOther, Failed };
    TakeOver takeOver();
    std::string path_;
    int listenFd_ = -1;
    int pendingFd_ = -1;
};

}  // namespace orlina
