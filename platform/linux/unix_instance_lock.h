// The single-instance lock on Linux: a per-user Unix domain socket. A live instance listens on
// it; a new instance that can connect knows one runs, and sends it the message name.
//
// Where the socket lives, in this order (the first place where the lock is held or can be taken):
//   1. $XDG_RUNTIME_DIR/NAME.instance, when the variable names an absolute folder and the path
//      fits a socket address; a folder that is missing or refuses the socket (after su, sudo -E,
//      in some containers) is passed over.
//   2. $TMPDIR (else /tmp) /orlina-UID/NAME.instance, in a folder made with mode 0700 and used
//      only while it is a real folder of ours with exactly that mode.
//   3. The abstract socket name (Linux's socket namespace without files) spelled like the path
//      of 2: it needs no folder, and the kernel frees it with its process, so nothing stale is
//      left. Used when the folder of 2 is another user's, open to others, or not a folder.
// Every start looks in all of them for a live holder before it claims one, and claims the first
// that works, so two starts in the same surroundings meet in the same place.
//
// Binding the name is the claim. A socket file is removed only when connecting to it is refused
// (its instance is gone), and only under a lock file beside it, held from that check until the
// new listener listens: two starts that find the same stale socket cannot remove each other's.
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/instance_lock.h"

namespace orlina {

class UnixInstanceLock : public InstanceLock {
public:
    UnixInstanceLock() = default;
    ~UnixInstanceLock() override;
    UnixInstanceLock(const UnixInstanceLock&) = delete;
    UnixInstanceLock& operator=(const UnixInstanceLock&) = delete;

    Claim create(const std::string& name) override;
    bool broadcast(const std::string& message) override;
    void serve(MessageHandler onMessage) override;
    std::string problem() const override;
    // Lets go of the lock: the serving thread first, then the socket's name, the listener and
    // the last peer's connection.
    void release();

    // The places the socket for a lock name may take, in the order above. An abstract name
    // starts with a NUL byte.
    static std::vector<std::string> socketPaths(const std::string& name);
    // The place this lock holds or found held; empty before create.
    const std::string& socketPath() const { return path_; }
    // Whether this instance holds the lock now.
    bool held() const { return listenFd_ >= 0; }

private:
    enum class TakeOver { Taken, HeldByOther, Failed };
    TakeOver takeOver();
    void startServing();
    void serveLoop();
    // Takes one waiting peer and reads what it sent; false when nothing could be read, the peer
    // runs as another user, or it has already hung up (it gave up waiting for this one).
    bool receive(std::string& message);

    std::string path_;
    std::string problem_;
    int listenFd_ = -1;
    int pendingFd_ = -1;     // the last peer's connection, kept open until this instance goes
    int stopPipe_[2] = {-1, -1};
    std::thread server_;
    std::mutex handlerMutex_;  // held while the handler is swapped or runs
    MessageHandler handler_;
};

}  // namespace orlina
