// The search for the first Xing tag in an open file, block by block, apart from the texts and
// state the scan writes, so that tests and fuzzers can drive it with any block size.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orlina {

struct XingMatch {
    bool found = false;
    uint64_t offset = 0;      // of the tag's first byte
    uint32_t frameCount = 0;  // big-endian at offset + 8; bytes past the end count as 0
};

// Large enough to make reading cheap, small enough to stay in the processor's cache while searched.
constexpr size_t XingScanBlock = size_t{256} << 10;

// Reads fd from offset 0 to its end in blocks of blockSize bytes (at least 1), holding no more
// than one block and the three bytes carried over from the block before.
XingMatch findXingTag(int fd, size_t blockSize);

}  // namespace orlina
