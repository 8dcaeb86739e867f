// The ID3v1 tag: 128 bytes at the very end of a song file, starting with "TAG".
#include "media/id3v1_tag.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace orlina {

namespace {

constexpr size_t TagSize = 128;

struct Field {
    const char* request;
    size_t offset, size;
};

constexpr Field TextFields[] = {
    {"titel", 3, 30}, {"artist", 33, 30}, {"album", 63, 30}, {"year", 93, 4}, {"comment", 97, 30},
};
constexpr size_t GenreOffset = 127;

// Up to the first zero byte, then spaces (and nothing else) off both ends. In an ID3v1.1 tag
// the comment's 29th byte is zero, so the comment ends at 28 bytes and the track number after
// it is never offered.
std::string textField(const unsigned char* block, const Field& f) {
    size_t end = f.offset;
    while (end < f.offset + f.size && block[end] != 0) ++end;
    size_t begin = f.offset;
    while (begin < end && block[begin] == ' ') ++begin;
    while (end > begin && block[end - 1] == ' ') --end;
    return std::string(reinterpret_cast<const char*>(block + begin), end - begin);
}

// Reads the last 128 bytes; false when the file cannot be read or is too short. Only regular
// files: a pipe or a device has no end to read the tag from.
bool readLastBlock(const std::string& path, unsigned char* block) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= static_cast<off_t>(TagSize);
    size_t done = 0;
    while (ok && done < TagSize) {
        ssize_t n = pread(fd, block + done, TagSize - done, st.st_size - static_cast<off_t>(TagSize - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    close(fd);
    return ok;
}

}  // namespace

std::string readTagField(const std::string& request, const std::string& path) {
    unsigned char block[TagSize];
    if (!readLastBlock(path, block)) return {};
    if (block[0] != 'T' || block[1] != 'A' || block[2] != 'G') return {};
    for (const Field& f : TextFields) {
        if (request == f.request) return textField(block, f);
    }
    if (request == "genre") return std::to_string(static_cast<unsigned>(block[GenreOffset]));
    return {};
}

}  // namespace orlina
