// ICO: a directory of entries, each a PNG file or a headerless BMP (a BITMAPINFOHEADER, the
// palette, the colour rows and a 1-bit transparency mask, both bottom-up, rows padded to 4
// bytes). The largest entry that decodes is taken. Every offset and length is checked against
// the data before it is read.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/fltk/image_formats.h"

namespace orlina::image {

namespace {

uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

struct Entry {
    int width = 0, height = 0, bitCount = 0;
    uint32_t size = 0, offset = 0;
};

struct Bgra {
    uint8_t b = 0, g = 0, r = 0;
};

constexpr size_t DirectoryEntrySize = 16;
constexpr size_t InfoHeaderSize = 40;
constexpr size_t MaxAttempts = 8;

size_t rowStride(int64_t width, int bits) { return static_cast<size_t>(((width * bits + 31) / 32) * 4); }

DecodedImage decodeBmpEntry(const unsigned char* data, size_t size) {
    if (size < InfoHeaderSize) return {};
    const uint32_t headerSize = le32(data);
    const int32_t width = static_cast<int32_t>(le32(data + 4));
    const int32_t doubledHeight = static_cast<int32_t>(le32(data + 8));
    const int bits = le16(data + 14);
    const uint32_t compression = le32(data + 16);
    const uint32_t coloursUsed = le32(data + 32);
    if (headerSize < InfoHeaderSize || headerSize > size) return {};
    // The height counts the colour rows and the mask rows together; top-down icons do not exist.
    if (doubledHeight <= 0 || doubledHeight % 2 != 0) return {};
    const int height = doubledHeight / 2;
    if (!acceptableSize(width, height) || compression != 0) return {};
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return {};

    size_t offset = headerSize;
    std::vector<Bgra> palette;
    if (bits <= 8) {
        const uint32_t full = 1u << bits;
        const uint32_t count = coloursUsed == 0 || coloursUsed > full ? full : coloursUsed;
        if ((size - offset) / 4 < count) return {};
        palette.resize(count);
        for (uint32_t i = 0; i < count; ++i, offset += 4)
            palette[i] = Bgra{data[offset], data[offset + 1], data[offset + 2]};
    }

    const size_t colourStride = rowStride(width, bits);
    const size_t maskStride = rowStride(width, 1);
    const size_t colourBytes = colourStride * static_cast<size_t>(height);
    const size_t maskBytes = maskStride * static_cast<size_t>(height);
    if (size - offset < colourBytes || size - offset - colourBytes < maskBytes) return {};
    const unsigned char* colours = data + offset;
    const unsigned char* mask = colours + colourBytes;

    DecodedImage out = blankImage(width, height);
    if (!out.ok()) return {};
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = colours + static_cast<size_t>(height - 1 - y) * colourStride;
        const unsigned char* maskRow = mask + static_cast<size_t>(height - 1 - y) * maskStride;
        uint8_t* target = out.rgba.data() + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x, target += 4) {
            Bgra c;
            uint8_t alpha = 255;
            if (bits == 32) {
                c = Bgra{row[x * 4], row[x * 4 + 1], row[x * 4 + 2]};
                alpha = row[x * 4 + 3];
                anyAlpha = anyAlpha || alpha != 0;
            } else if (bits == 24) {
                c = Bgra{row[x * 3], row[x * 3 + 1], row[x * 3 + 2]};
            } else {
                const int perByte = 8 / bits;
                const int shift = 8 - bits * (x % perByte + 1);
                const unsigned index = (row[x / perByte] >> shift) & ((1u << bits) - 1);
                if (index < palette.size()) c = palette[index];
            }
            const bool masked = (maskRow[x / 8] >> (7 - x % 8)) & 1;
            target[0] = c.r;
            target[1] = c.g;
            target[2] = c.b;
            target[3] = masked ? 0 : alpha;
        }
    }
    // Old 32-bit icons leave the alpha bytes at zero and rely on the mask alone.
    if (bits == 32 && !anyAlpha) {
        for (int y = 0; y < height; ++y) {
            const unsigned char* maskRow = mask + static_cast<size_t>(height - 1 - y) * maskStride;
            for (int x = 0; x < width; ++x) {
                const bool masked = (maskRow[x / 8] >> (7 - x % 8)) & 1;
                out.rgba[(static_cast<size_t>(y) * width + x) * 4 + 3] = masked ? 0 : 255;
            }
        }
    }
    return out;
}

}  // namespace

DecodedImage decodeIco(const unsigned char* data, size_t size) {
    const size_t count = le16(data + 4);
    if (count == 0 || (size - 6) / DirectoryEntrySize < count) return {};

    std::vector<Entry> entries;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* e = data + 6 + i * DirectoryEntrySize;
        Entry entry;
        entry.width = e[0] == 0 ? 256 : e[0];
        entry.height = e[1] == 0 ? 256 : e[1];
        entry.bitCount = le16(e + 6);
        entry.size = le32(e + 8);
        entry.offset = le32(e + 12);
        if (entry.offset > size || entry.size > size - entry.offset || entry.size == 0) continue;
        entries.push_back(entry);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const int areaA = a.width * a.height, areaB = b.width * b.height;
        return areaA != areaB ? areaA > areaB : a.bitCount > b.bitCount;
    });

    // A directory can lie about an entry; the next largest ones are the fallback, a few of them,
    // so that a directory of thousands of entries pointing at one big image costs little.
    if (entries.size() > MaxAttempts) entries.resize(MaxAttempts);
    for (const Entry& entry : entries) {
        const unsigned char* bytes = data + entry.offset;
        DecodedImage image = isPng(bytes, entry.size) ? decodePng(bytes, entry.size) : decodeBmpEntry(bytes, entry.size);
        if (image.ok()) return image;
    }
    return {};
}

}  // namespace orlina::image
