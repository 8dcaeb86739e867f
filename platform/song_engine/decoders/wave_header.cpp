#include "platform/song_engine/decoders/wave_header.h"

#include <cstring>

#include "platform/song_engine/decoders/sample_layout.h"

namespace orlina::song_engine {

namespace {

uint16_t little16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t little32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t little64(const uint8_t* p) { return uint64_t(little32(p)) | uint64_t(little32(p + 4)) << 32; }

bool startsWith(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

struct SampleFormat {
    WaveLayout::Samples samples;
    unsigned bytes;
};

constexpr uint16_t FormatPcm = 1;
constexpr uint16_t FormatFloat = 3;
constexpr uint16_t FormatExtensible = 0xfffe;

// The fmt chunk's sample format, or nothing for compressed or impossible data.
std::optional<SampleFormat> sampleFormat(const uint8_t* fmt, uint32_t size) {
    if (size < 16) return std::nullopt;
    uint16_t tag = little16(fmt);
    const unsigned bits = little16(fmt + 14);
    if (tag == FormatExtensible) {
        // The sub-format GUID: the real tag in its first two bytes, then the fixed tail every
        // tag-based sub-format shares.
        static const uint8_t tail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71};
        if (size < 40 || std::memcmp(fmt + 26, tail, sizeof tail) != 0) return std::nullopt;
        tag = little16(fmt + 24);
    }
    if (tag == FormatPcm) {
        switch ((bits + 7) / 8) {
        case 1: return SampleFormat{WaveLayout::Samples::Unsigned8, 1};
        case 2: return SampleFormat{WaveLayout::Samples::Signed16, 2};
        case 3: return SampleFormat{WaveLayout::Samples::Signed24, 3};
        case 4: return SampleFormat{WaveLayout::Samples::Signed32, 4};
        default: return std::nullopt;
        }
    }
    if (tag == FormatFloat && bits == 32) return SampleFormat{WaveLayout::Samples::Float32, 4};
    if (tag == FormatFloat && bits == 64) return SampleFormat{WaveLayout::Samples::Float64, 8};
    return std::nullopt;
}

// Whether four bytes can be a chunk's name: printable ASCII, as every registered one is.
bool plausibleId(const SongFile& file, uint64_t at) {
    uint8_t id[4];
    if (at + 8 > uint64_t(file.size()) || file.readAt(int64_t(at), id, 4) != 4) return false;
    for (uint8_t c : id) {
        if (c < 0x20 || c > 0x7e) return false;
    }
    return true;
}

}  // namespace

std::optional<WaveLayout> readWaveLayout(const SongFile& file) {
    const uint64_t fileSize = uint64_t(file.size());
    uint8_t head[12];
    if (file.readAt(0, head, 12) != 12) return std::nullopt;
    const bool sixtyFour = startsWith(head, "RF64") || startsWith(head, "BW64");
    if (!(startsWith(head, "RIFF") || sixtyFour) || !startsWith(head + 8, "WAVE")) return std::nullopt;

    std::optional<SampleFormat> format;
    WaveLayout layout;
    bool haveData = false;
    uint64_t dataBytes = 0;
    std::optional<uint64_t> ds64DataBytes;  // RF64: the data chunk's real size

    // Real files have a handful of chunks before their sound; a walk this long is a damaged one.
    constexpr int MaxChunks = 1024;
    uint64_t at = 12;
    for (int chunk = 0; chunk < MaxChunks && at + 8 <= fileSize && !(format && haveData); ++chunk) {
        uint8_t header[8];
        if (file.readAt(int64_t(at), header, 8) != 8) break;
        uint64_t size = little32(header + 4);
        const uint64_t body = at + 8;
        if (startsWith(header, "fmt ") && !format) {
            uint8_t fmt[40] = {};
            const long want = long(size < sizeof fmt ? size : sizeof fmt);
            if (body + uint64_t(want) > fileSize || file.readAt(int64_t(body), fmt, want) != want) return std::nullopt;
            format = sampleFormat(fmt, uint32_t(size));
            if (!format) return std::nullopt;
            layout.channels = little16(fmt + 2);
            layout.rate = little32(fmt + 4);
        } else if (startsWith(header, "ds64") && sixtyFour && size >= 24) {
            uint8_t ds64[24];
            if (file.readAt(int64_t(body), ds64, 24) == 24) ds64DataBytes = little64(ds64 + 8);
        } else if (startsWith(header, "data") && !haveData) {
            const uint64_t rest = fileSize - body;
            if (size == 0xffffffffu && ds64DataBytes && *ds64DataBytes) size = *ds64DataBytes;
            else if (size == 0 || size == 0xffffffffu) size = rest;  // never written
            layout.dataOffset = int64_t(body);
            dataBytes = size < rest ? size : rest;
            haveData = true;
        }
        if (size > fileSize) break;  // a chunk past the end of the file: nothing follows it
        uint64_t next = body + size;
        // Chunks are padded to an even size, but some writers leave the pad byte out.
        if ((size & 1) && (plausibleId(file, next + 1) || !plausibleId(file, next))) ++next;
        at = next;
    }
    if (!format || !haveData) return std::nullopt;
    if (layout.channels < 1 || layout.channels > MaxSongChannels || layout.rate < 1 || layout.rate > 768000)
        return std::nullopt;
    layout.samples = format->samples;
    layout.frameBytes = layout.channels * format->bytes;
    layout.frames = int64_t(dataBytes / layout.frameBytes);
    if (layout.frames > MaxSongFrames) layout.frames = MaxSongFrames;
    if (layout.frames < 1) return std::nullopt;
    return layout;
}

}  // namespace orlina::song_engine
