/*
 * Opens one regular file read-only and reads it in two independent ways: readAt uses pread at a
 * given offset, while read, seek and tell share the descriptor's own position. Both read loops
 * gather partial reads until the request is met or the file ends. open has to succeed first and
 * can succeed once per object, as the descriptor is held until destruction.
 */
#include "platform/song_engine/decoders/song_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orlina::song_engine {

SongFile::~SongFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool SongFile::open(const std::string& path) {
    if (fd_ >= 0 || path.empty()) return false;
    // O_NONBLOCK keeps the open itself from waiting for a FIFO's writer; the type check follows.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        ::close(fd);
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    fd_ = fd;
    size_ = st.st_size;
    return true;
}

long SongFile::readAt(int64_t offset, void* to, long bytes) const {
    long done = 0;
    while (done < bytes) {
        const ssize_t got = ::pread(fd_, static_cast<char*>(to) + done, bytes - done, offset + done);
        if (got < 0 && errno == EINTR) continue;
        // Bytes already gathered win over the error: 100 read before a failure return 100, and -1
        // comes back when there were none.
        if (got < 0) return done ? done : -1;
        if (got == 0) break;
        done += got;
    }
    return done;
}

long SongFile::read(void* to, long bytes) {
    long done = 0;
    while (done < bytes) {
        const ssize_t got = ::read(fd_, static_cast<char*>(to) + done, bytes - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return done ? done : -1;
        if (got == 0) break;
        done += got;
    }
    return done;
}

int64_t SongFile::seek(int64_t offset, int whence) { return ::lseek(fd_, offset, whence); }

int64_t SongFile::tell() const { return ::lseek(fd_, 0, SEEK_CUR); }

}  // namespace orlina::song_engine
