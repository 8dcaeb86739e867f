#include "platform/linux/unix_instance_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace orlina {

namespace {

constexpr size_t MaxMessage = 256;

bool fillAddress(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.data(), path.size());
    return true;
}

enum class Probe {
    Live,    // a listener took the connection
    Busy,    // a listener is there but cannot take it now (its queue is full), or the
             // connection failed otherwise: someone may hold the lock, leave it alone
    Stale,   // a socket file nobody listens on: left by an instance that is gone
    Absent,  // nothing at the path
};

// Connects to the path without waiting; `fd` is the connected socket when the answer is Live.
Probe connectTo(const std::string& path, int& fd) {
    fd = -1;
    sockaddr_un addr;
    if (!fillAddress(path, addr)) return Probe::Busy;
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) return Probe::Busy;
    if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        const int err = errno;
        ::close(s);
        if (err == ECONNREFUSED) return Probe::Stale;
        if (err == ENOENT) return Probe::Absent;
        return Probe::Busy;
    }
    int flags = fcntl(s, F_GETFL);
    if (flags >= 0) fcntl(s, F_SETFL, flags & ~O_NONBLOCK);
    fd = s;
    return Probe::Live;
}

Probe probe(const std::string& path) {
    int fd;
    Probe p = connectTo(path, fd);
    if (fd >= 0) ::close(fd);
    return p;
}

// How long a new instance waits for the running one: to take its connection (its queue may be
// full for a moment), and to end once it has the message (it stops its song and releases its
// devices first). Past these the new instance gives up rather than start beside it.
constexpr int ConnectTries = 60;       // every 50 ms: 3 s
constexpr int EndWaitPolls = 60;       // 100 ms each: 6 s
constexpr int ReleaseProbes = 40;      // every 50 ms: 2 s

// Our own private folder in /tmp: created 0700, and refused when someone else owns it.
std::string privateTmpFolder() {
    std::string dir = "/tmp/orlina-" + std::to_string(getuid());
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0)
        return {};
    return dir;
}

}  // namespace

UnixInstanceLock::~UnixInstanceLock() { release(); }

void UnixInstanceLock::release() {
    if (listenFd_ >= 0) {
        // The name goes before the listener: a new instance never finds a refusing socket of ours
        // that it would remove, and its connection, closed last, tells it the way is free.
        unlink(path_.c_str());
        ::close(listenFd_);
        listenFd_ = -1;
    }
    if (pendingFd_ >= 0) {
        ::close(pendingFd_);
        pendingFd_ = -1;
    }
}

std::string UnixInstanceLock::socketPath(const std::string& name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string dir = (runtime && *runtime) ? std::string(runtime) : privateTmpFolder();
    if (dir.empty()) return {};
    return dir + "/" + name + ".instance";
}

bool UnixInstanceLock::create(const std::string& name) {
    path_ = socketPath(name);
    const Probe p = probe(path_);
    if (p == Probe::Live || p == Probe::Busy) return true;
    // Taken by another instance starting at the same moment: it holds the lock now.
    return takeOver() == TakeOver::HeldByOther;
}

UnixInstanceLock::TakeOver UnixInstanceLock::takeOver() {
    if (listenFd_ >= 0) return TakeOver::Taken;
    sockaddr_un addr;
    if (!fillAddress(path_, addr)) return TakeOver::Failed;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return TakeOver::Failed;
    int r = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    if (r != 0 && errno == EADDRINUSE) {
        // Only a socket that refuses connections is left over from an instance that is gone and
        // may be replaced; one with a listener, even a listener too busy to answer, is not ours.
        if (probe(path_) != Probe::Stale) {
            ::close(fd);
            return TakeOver::HeldByOther;
        }
        unlink(path_.c_str());
        r = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    }
    if (r != 0 || listen(fd, 8) != 0) {
        const bool inUse = errno == EADDRINUSE;
        ::close(fd);
        return inUse ? TakeOver::HeldByOther : TakeOver::Failed;
    }
    chmod(path_.c_str(), 0600);
    listenFd_ = fd;
    return TakeOver::Taken;
}

bool UnixInstanceLock::broadcast(const std::string& message) {
    int fd = -1;
    Probe p = Probe::Busy;
    for (int i = 0; i < ConnectTries; ++i) {
        p = connectTo(path_, fd);
        if (p != Probe::Busy) break;
        usleep(50 * 1000);
    }
    if (p != Probe::Live) return p != Probe::Busy && takeOver() == TakeOver::Taken;
    if (write(fd, message.data(), message.size()) < 0) {
        // The running instance went away by itself: nothing to tell.
    }
    shutdown(fd, SHUT_WR);
    // The running instance ends on the message; its end closes our connection.
    pollfd w{fd, POLLIN, 0};
    char byte;
    for (int i = 0; i < EndWaitPolls; ++i) {
        if (poll(&w, 1, 100) > 0 && read(fd, &byte, 1) <= 0) break;
    }
    ::close(fd);
    for (int i = 0; i < ReleaseProbes; ++i) {
        p = probe(path_);
        if (p == Probe::Stale || p == Probe::Absent) return takeOver() == TakeOver::Taken;
        usleep(50 * 1000);
    }
    return false;
}

int UnixInstanceLock::listenDescriptor() { return listenFd_; }
bool UnixInstanceLock::receive(std::string& message) {
    message.clear();
    if (listenFd_ < 0) return false;
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return false;
    ucred cred{};
    socklen_t len = sizeof cred;
    bool sameUser = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
    if (sameUser) {
        // Read what the peer sends until it closes its side, briefly: a silent peer cannot hold us.
        char buf[MaxMessage];
        pollfd p{fd, POLLIN, 0};
        while (message.size() < MaxMessage && poll(&p, 1, 200) > 0) {
            ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) break;
            message.append(buf, static_cast<size_t>(n));
        }
    }
    // A newer instance waits on its connection until this one has ended; one that has closed it
    // gave up waiting (this process was stopped, or too slow) and has ended itself: its message
    // is stale and must not end this one now.
    pollfd h{fd, POLLOUT, 0};
    const bool peerWaits = poll(&h, 1, 0) >= 0 && (h.revents & (POLLHUP | POLLERR)) == 0;
    // The last peer's connection stays open: when its message ends this process, the peer sees
    // the close only once we are gone, and knows it can take the lock over.
    if (pendingFd_ >= 0) ::close(pendingFd_);
    pendingFd_ = fd;
    return sameUser && peerWaits;
}

}  // namespace orlina
