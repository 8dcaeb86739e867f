#include "platform/unix_instance_lock.h"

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

// A connected socket to the path, -1 when nobody listens there, or -2 when a listener is there
// but its queue is full (a live instance that has not taken its peers yet). Never waits.
int connectTo(const std::string& path) {
    sockaddr_un addr;
    if (!fillAddress(path, addr)) return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        int err = errno;
        ::close(fd);
        return err == EAGAIN ? -2 : -1;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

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

UnixInstanceLock::~UnixInstanceLock() {
    if (pendingFd_ >= 0) ::close(pendingFd_);
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        unlink(path_.c_str());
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
    int fd = connectTo(path_);
    if (fd >= 0) ::close(fd);
    if (fd != -1) return true;
    bindSocket();
    return false;
}

bool UnixInstanceLock::bindSocket() {
    if (listenFd_ >= 0) return true;
    sockaddr_un addr;
    if (!fillAddress(path_, addr)) return false;
    // Nobody answers there: a socket left by a crashed instance is replaced.
    unlink(path_.c_str());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0) {
        ::close(fd);
        return false;
    }
    chmod(path_.c_str(), 0600);
    listenFd_ = fd;
    return true;
}

void UnixInstanceLock::broadcast(const std::string& message) {
    int fd = connectTo(path_);
    if (fd == -1) {
        bindSocket();
        return;
    }
    if (fd < 0) return;  // a live instance too busy to take the message: leave its lock alone
    if (write(fd, message.data(), message.size()) < 0) {
        // The running instance went away by itself: nothing to tell.
    }
    shutdown(fd, SHUT_WR);
    // The running instance ends on the message; its end closes our connection. Wait for that
    // (a little while at most) before taking the lock over.
    pollfd p{fd, POLLIN, 0};
    char byte;
    for (int i = 0; i < 20; ++i) {
        if (poll(&p, 1, 100) > 0 && read(fd, &byte, 1) <= 0) break;
    }
    ::close(fd);
    for (int i = 0; i < 20; ++i) {
        int probe = connectTo(path_);
        if (probe == -1) break;
        if (probe >= 0) ::close(probe);
        usleep(50 * 1000);
    }
    bindSocket();
}

int UnixInstanceLock::listenDescriptor() {
    if (listenFd_ < 0 && !path_.empty()) bindSocket();
    return listenFd_;
}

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
    // The last peer's connection stays open: when its message ends this process, the peer sees
    // the close only once we are gone, and knows it can take the lock over.
    if (pendingFd_ >= 0) ::close(pendingFd_);
    pendingFd_ = fd;
    return sameUser;
}

}  // namespace orlina
