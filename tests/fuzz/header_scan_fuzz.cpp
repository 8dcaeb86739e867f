// Random bytes and a random block size: the block-wise search must give what a byte-by-byte
// reading of the same bytes gives.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "media/xing_search.h"

namespace {

orlina::XingMatch byteByByte(const uint8_t* data, size_t size) {
    orlina::XingMatch m;
    for (size_t i = 0; i + 4 <= size; ++i) {
        if (std::memcmp(data + i, "Xing", 4) != 0) continue;
        m.found = true;
        m.offset = i;
        for (size_t k = 0; k < 4; ++k) {
            uint8_t b = i + 8 + k < size ? data[i + 8 + k] : 0;
            m.frameCount = (m.frameCount << 8) | b;
        }
        return m;
    }
    return m;
}

int memoryFile() {
    static int fd = memfd_create("xing-fuzz", 0);
    return fd;
}

}  // namespace

// The first two bytes choose the block size (1 to 65536); the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t block = (size_t{data[0]} << 8 | data[1]) + 1;
    data += 2;
    size -= 2;
    int fd = memoryFile();
    if (fd < 0 || ftruncate(fd, 0) != 0) abort();
    if (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) abort();
    orlina::XingMatch got = orlina::findXingTag(fd, block);
    orlina::XingMatch want = byteByByte(data, size);
    if (got.found != want.found || got.offset != want.offset || got.frameCount != want.frameCount) abort();
    return 0;
}
