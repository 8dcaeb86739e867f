#include "platform/linux/unix_instance_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace orlina {

namespace {

constexpr size_t MaxMessage = 256;

bool isAbstract(const std::string& path) { return !path.empty() && path[0] == '\0'; }

// The path as a user reads it: an abstract name is written with a leading '@', as ss(8) does.
std::string shown(std::string path) {
    if (isAbstract(path)) path[0] = '@';
    return path;
}

// Fills a socket address for a path or an abstract name; false when it does not fit.
bool fillAddress(const std::string& path, sockaddr_un& addr, socklen_t& length) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // A file path needs room for its terminating NUL; an abstract name is counted, not ended.
    const size_t room = isAbstract(path) ? sizeof addr.sun_path : sizeof addr.sun_path - 1;
    if (path.empty() || path.size() > room) return false;
    std::memcpy(addr.sun_path, path.data(), path.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (isAbstract(path) ? 0 : 1));
    return true;
}

bool fits(const std::string& path) {
    sockaddr_un addr;
    socklen_t length;
    return fillAddress(path, addr, length);
}

enum class Probe {
    Live,      // a listener took the connection
    Busy,      // a listener is there but cannot take it now (its queue is full): someone holds
               // the lock, leave it alone
    Stale,     // a socket nobody listens on: left by an instance that is gone
    Absent,    // nothing at the path
    Unusable,  // the place cannot hold a socket for us (a missing folder, no permission)
};

// Connects to the path without waiting; `fd` is the connected socket when the answer is Live.
Probe connectTo(const std::string& path, int& fd) {
    fd = -1;
    sockaddr_un addr;
    socklen_t length;
    if (!fillAddress(path, addr, length)) return Probe::Unusable;
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) return Probe::Busy;
    if (connect(s, reinterpret_cast<sockaddr*>(&addr), length) != 0) {
        const int err = errno;
        ::close(s);
        switch (err) {
            case ECONNREFUSED: return Probe::Stale;
            case ENOENT: return isAbstract(path) ? Probe::Stale : Probe::Absent;
            case EAGAIN: case EINTR: case ETIMEDOUT: return Probe::Busy;
            default: return Probe::Unusable;
        }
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

bool sameUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

// How long a new instance waits for the running one: to take its connection (its queue may be
// full for a moment), and to end once it has the message (it stops its song and releases its
// devices first). Past these the new instance gives up rather than start beside it.
constexpr int ConnectTries = 60;       // every 50 ms: 3 s
constexpr int EndWaitPolls = 60;       // 100 ms each: 6 s
constexpr int ReleaseProbes = 40;      // every 50 ms: 2 s
// How long a start waits for another start's stale-socket check to finish: that check holds
// the lock file only from its connect to its listen.
constexpr int LockFileTries = 200;     // every 10 ms: 2 s

// The folder in $TMPDIR or /tmp that only we may use: made with mode 0700, and used only while it
// is a real folder (no link), ours, and of exactly that mode. Another user's folder of that name,
// or ours opened to others, could hold a socket someone else put there; empty then.
std::string tmpFolderName() {
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = (tmp && tmp[0] == '/') ? std::string(tmp) : std::string("/tmp");
    return base + "/orlina-" + std::to_string(getuid());
}

// Whether a folder is fit to be the private folder: a real folder (no link), ours, of mode 0700.
bool privateFolderFit(const std::string& dir) {
    struct stat st;
    return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & 07777) == 0700;
}

// The folder in $TMPDIR or /tmp that only we may use: made with mode 0700 when it is first
// needed, and used only while it is fit. Another user's folder of that name, or ours opened to
// others, could hold a socket someone else put there; empty then. A folder not there yet is
// given too: it is made when the lock is claimed in it.
std::string privateTmpFolder() {
    const std::string dir = tmpFolderName();
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0) return errno == ENOENT ? dir : std::string();
    return privateFolderFit(dir) ? dir : std::string();
}

// Makes the private folder if it is missing; true when it is fit to hold the socket.
bool makePrivateFolder(const std::string& dir) {
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return privateFolderFit(dir);
}

// Holds the lock file beside a socket path while a start checks a socket and claims its name;
// nothing for an abstract name, which is never removed.
class ClaimGuard {
public:
    explicit ClaimGuard(const std::string& socketPath) {
        if (isAbstract(socketPath)) {
            held_ = true;
            return;
        }
        fd_ = open((socketPath + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        for (int i = 0; i < LockFileTries; ++i) {
            if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
                held_ = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) break;
            usleep(10 * 1000);
        }
        error_ = errno;
    }
    ~ClaimGuard() {
        if (fd_ >= 0) ::close(fd_);  // closing lets go of the flock
    }
    ClaimGuard(const ClaimGuard&) = delete;
    ClaimGuard& operator=(const ClaimGuard&) = delete;
    bool held() const { return held_; }
    int error() const { return error_; }

private:
    int fd_ = -1;
    bool held_ = false;
    int error_ = 0;
};

}  // namespace

UnixInstanceLock::~UnixInstanceLock() { release(); }

void UnixInstanceLock::release() {
    if (server_.joinable()) {
        const char stop = 1;
        if (write(stopPipe_[1], &stop, 1) < 0) {
            // The pipe cannot be full: only this one byte is ever written.
        }
        server_.join();
    }
    for (int& fd : stopPipe_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    if (listenFd_ >= 0) {
        // The name goes before the listener: a new instance never finds a refusing socket of ours
        // that it would remove, and its connection, closed last, tells it the way is free.
        if (!isAbstract(path_)) unlink(path_.c_str());
        ::close(listenFd_);
        listenFd_ = -1;
    }
    if (pendingFd_ >= 0) {
        ::close(pendingFd_);
        pendingFd_ = -1;
    }
}

std::vector<std::string> UnixInstanceLock::socketPaths(const std::string& name) {
    std::vector<std::string> paths;
    const std::string file = "/" + name + ".instance";
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && fits(runtime + file)) paths.push_back(runtime + file);
    const std::string tmp = privateTmpFolder();
    if (!tmp.empty() && fits(tmp + file)) paths.push_back(tmp + file);
    // The abstract name is the path the private folder would have given, so that starts with
    // another $TMPDIR (the tests' own) keep to themselves there too.
    std::string abstractName(1, '\0');
    abstractName.append(tmpFolderName()).append(file);
    if (fits(abstractName)) paths.push_back(abstractName);
    return paths;
}

std::string UnixInstanceLock::problem() const { return problem_; }

InstanceLock::Claim UnixInstanceLock::create(const std::string& name) {
    problem_.clear();
    const std::vector<std::string> paths = socketPaths(name);
    // A live holder in any of the places comes first: one that took a later place because an
    // earlier one failed it is found even if that place works for this start.
    for (const std::string& path : paths) {
        const Probe p = probe(path);
        if (p == Probe::Live || p == Probe::Busy) {
            path_ = path;
            return Claim::HeldByOther;
        }
    }
    std::string failures;
    for (const std::string& path : paths) {
        path_ = path;
        switch (takeOver()) {
            case TakeOver::Taken: problem_.clear(); return Claim::Ours;
            // Taken by another instance starting at the same moment: it holds the lock now.
            case TakeOver::HeldByOther: problem_.clear(); return Claim::HeldByOther;
            case TakeOver::Failed: failures += (failures.empty() ? "" : "; ") + problem_; break;
        }
    }
    path_.clear();
    problem_ = "no place for the single-instance socket could be used (" +
               (failures.empty() ? std::string("none fits a socket address") : failures) + ")";
    return Claim::Unavailable;
}

UnixInstanceLock::TakeOver UnixInstanceLock::takeOver() {
    if (listenFd_ >= 0) return TakeOver::Taken;
    auto fail = [this](const char* what, int err) {
        problem_ = shown(path_) + ": " + what + ": " + std::strerror(err);
        return TakeOver::Failed;
    };
    sockaddr_un addr;
    socklen_t length;
    if (!fillAddress(path_, addr, length)) return fail("address", ENAMETOOLONG);
    if (path_.rfind(tmpFolderName() + "/", 0) == 0 && !makePrivateFolder(tmpFolderName())) {
        problem_ = tmpFolderName() + ": not a folder of ours with mode 0700";
        return TakeOver::Failed;
    }
    // From the check of a stale socket to the new listener's listen, no other start may look:
    // it would take our fresh, not yet listening socket for a stale one and remove it.
    ClaimGuard guard(path_);
    if (!guard.held()) return fail("lock file", guard.error());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return fail("socket", errno);
    int r = bind(fd, reinterpret_cast<sockaddr*>(&addr), length);
    if (r != 0 && errno == EADDRINUSE) {
        // Only a socket file that refuses connections is left over from an instance that is gone
        // and may be replaced; one with a listener, even a listener too busy to answer, is not
        // ours. An abstract name in use always has a live owner.
        if (isAbstract(path_) || probe(path_) != Probe::Stale) {
            ::close(fd);
            return TakeOver::HeldByOther;
        }
        unlink(path_.c_str());
        r = bind(fd, reinterpret_cast<sockaddr*>(&addr), length);
    }
    if (r != 0 || listen(fd, 8) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EADDRINUSE) return TakeOver::HeldByOther;
        return fail(r != 0 ? "bind" : "listen", err);
    }
    if (!isAbstract(path_)) chmod(path_.c_str(), 0600);
    listenFd_ = fd;
    startServing();
    return TakeOver::Taken;
}

bool UnixInstanceLock::broadcast(const std::string& message) {
    problem_.clear();
    int fd = -1;
    Probe p = Probe::Busy;
    for (int i = 0; i < ConnectTries; ++i) {
        p = connectTo(path_, fd);
        if (p != Probe::Busy) break;
        usleep(50 * 1000);
    }
    if (p != Probe::Live) {
        // The holder went away meanwhile: the lock is free to take.
        if ((p == Probe::Stale || p == Probe::Absent) && takeOver() == TakeOver::Taken) return true;
        if (problem_.empty()) problem_ = shown(path_) + ": the running instance does not take connections";
        return false;
    }
    if (!sameUser(fd)) {
        ::close(fd);
        problem_ = shown(path_) + " is held by a program of another user";
        return false;
    }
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
        if (p == Probe::Stale || p == Probe::Absent) {
            if (takeOver() == TakeOver::Taken) return true;
            break;
        }
        usleep(50 * 1000);
    }
    if (problem_.empty()) problem_ = shown(path_) + ": the running instance did not end in time";
    return false;
}

void UnixInstanceLock::serve(MessageHandler onMessage) {
    std::lock_guard<std::mutex> hold(handlerMutex_);
    handler_ = std::move(onMessage);
}

void UnixInstanceLock::startServing() {
    if (server_.joinable() || pipe2(stopPipe_, O_CLOEXEC) != 0) return;
    server_ = std::thread(&UnixInstanceLock::serveLoop, this);
}

void UnixInstanceLock::serveLoop() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        std::string message;
        if (!receive(message)) continue;
        std::lock_guard<std::mutex> hold(handlerMutex_);
        if (handler_) handler_(message);
    }
}

bool UnixInstanceLock::receive(std::string& message) {
    message.clear();
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return false;
    const bool ours = sameUser(fd);
    if (ours) {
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
    return ours && peerWaits;
}

}  // namespace orlina
