// The Xing header scan: the first "Xing" anywhere in the file marks a variable-bit-rate song,
// and the frame count eight bytes after it gives the song's duration.
#include "media/header_scan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/controls.h"
#include "core/player_state.h"
#include "media/xing_search.h"
#include "platform/platform.h"

namespace orlina {

namespace {

constexpr char Tag[4] = {'X', 'i', 'n', 'g'};
constexpr size_t Carry = sizeof(Tag) - 1;

// Short reads, interruptions and errors all end up as "fewer bytes": an error is read as
// the end of the file, as a byte-by-byte reader would see it.
size_t readAt(int fd, unsigned char* buffer, size_t size, uint64_t offset) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = pread(fd, buffer + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

bool tagAt(const unsigned char* p) { return std::memcmp(p, Tag, sizeof(Tag)) == 0; }

// The first tag in data. Sixteen starting places at a time are tested on the tag's first and
// last byte together, which rules out nearly every place at once; the few left are compared
// in full. This keeps the scan of a tagless file close to the speed of reading it.
const unsigned char* findTag(const unsigned char* data, size_t size) {
    if (size < sizeof(Tag)) return nullptr;
    const size_t places = size - sizeof(Tag) + 1;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(Tag[0]);
    const __m128i last = _mm_set1_epi8(Tag[3]);
    for (; i + 16 <= places; i += 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 3));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        while (mask != 0) {
            unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
            if (tagAt(data + i + bit)) return data + i + bit;
            mask &= mask - 1;
        }
    }
#endif
    for (; i < places; ++i) {
        if (data[i] == Tag[0] && tagAt(data + i)) return data + i;
    }
    return nullptr;
}

// Only regular files are scanned: a folder, a pipe or a device cannot hold a song, and
// reading one could block or never end.
int openSong(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

XingMatch findXingTag(int fd, size_t blockSize) {
    if (blockSize == 0) blockSize = 1;
    // The window holds the last three bytes of the block before, then the new block, so a tag
    // split across blocks is seen whole.
    std::unique_ptr<unsigned char[]> window(new unsigned char[Carry + blockSize]);
    size_t kept = 0;
    uint64_t fileOffset = 0;  // of the next byte to read
    XingMatch match;
    for (;;) {
        size_t n = readAt(fd, window.get() + kept, blockSize, fileOffset);
        if (n == 0) return match;
        size_t filled = kept + n;
        if (const unsigned char* hit = findTag(window.get(), filled)) {
            match.found = true;
            match.offset = fileOffset - kept + static_cast<uint64_t>(hit - window.get());
            unsigned char count[4] = {0, 0, 0, 0};
            readAt(fd, count, sizeof(count), match.offset + 8);
            match.frameCount = (uint32_t{count[0]} << 24) | (uint32_t{count[1]} << 16) |
                               (uint32_t{count[2]} << 8) | uint32_t{count[3]};
            return match;
        }
        fileOffset += n;
        size_t next = filled < Carry ? filled : Carry;
        std::memmove(window.get(), window.get() + filled - next, next);
        kept = next;
    }
}

int64_t scanHeader(const std::string& path) {
    PlayerState& s = state();
    int fd = openSong(path);
    if (fd < 0) {
        s.vbrSeconds = 0;
        return 0;
    }
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    toolkit().setText(InfoText, "Scanning Song for Header...please Wait");
    XingMatch match = findXingTag(fd, XingScanBlock);
    close(fd);
    if (!match.found) {
        toolkit().setText(InfoText, "No Header found possible Alien Format!");
        return s.vbrSeconds;
    }
    s.isVbr = 1;
    s.vbrSeconds = static_cast<int64_t>(uint64_t{match.frameCount} * 1152 / 44100);
    return s.vbrSeconds;
}

}  // namespace orlina
