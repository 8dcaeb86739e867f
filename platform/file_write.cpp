/*
 * Pushes a buffer through write() in a loop, each call resuming after the bytes accepted so far;
 * an empty buffer succeeds without a call.
 */
#include "platform/file_write.h"

#include <cerrno>
#include <unistd.h>

namespace orlina {

bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace orlina
