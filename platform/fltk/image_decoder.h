// Decoding of JPEG (baseline and progressive), PNG (any colour type) and ICO (BMP or PNG entries)
// data held in memory into 8-bit RGBA pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orlina {

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
    bool ok() const { return width > 0 && height > 0; }
};

// The format is told by the data's first bytes; an empty image when it cannot be decoded.
DecodedImage decodeImageData(const unsigned char* data, size_t size);

}  // namespace orlina
