#include "platform/song_engine/decoders/ogg_codec.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/song_engine/decoders/song_file.h"

namespace orlina::song_engine {

namespace {
// A page header is 27 bytes and at most 255 segment sizes; the longest codec tag is 8 bytes.
constexpr size_t OggHeadBytes = 27 + 255 + 8;
}  // namespace

OggCodec oggCodec(const uint8_t* head, size_t bytes) {
    if (bytes < 27 || std::memcmp(head, "OggS", 4) != 0 || head[4] != 0) return OggCodec::None;
    if (!(head[5] & 0x02)) return OggCodec::None;  // not the stream's first page
    const size_t segments = head[26];
    size_t packetBytes = 0;
    for (size_t i = 0; i < segments && 27 + i < bytes; ++i) packetBytes += head[27 + i];
    const uint8_t* packet = head + 27 + segments;
    const size_t available = bytes > 27 + segments ? bytes - 27 - segments : 0;
    auto starts = [&](const char* tag, size_t length) {
        return packetBytes >= length && available >= length && std::memcmp(packet, tag, length) == 0;
    };
    if (starts("\x01vorbis", 7)) return OggCodec::Vorbis;
    if (starts("OpusHead", 8)) return OggCodec::Opus;
    if (starts("\x7f" "FLAC", 5)) return OggCodec::Flac;
    return OggCodec::None;
}

OggCodec oggCodec(const SongFile& file) {
    uint8_t head[OggHeadBytes];
    const long got = file.readAt(0, head, sizeof head);
    return got > 0 ? oggCodec(head, static_cast<size_t>(got)) : OggCodec::None;
}

int64_t oggLastGranule(const SongFile& file) {
    // The largest page is under 64 KB, so the last one starts within the file's last 64 KB.
    const int64_t tail = std::min<int64_t>(file.size(), 65536 + 27);
    std::vector<uint8_t> bytes(static_cast<size_t>(tail));
    const long got = file.readAt(file.size() - tail, bytes.data(), static_cast<long>(tail));
    for (long at = got - 27; at >= 0; --at) {
        const uint8_t* page = &bytes[size_t(at)];
        if (std::memcmp(page, "OggS", 4) != 0 || page[4] != 0) continue;
        uint64_t granule = 0;
        for (int i = 7; i >= 0; --i) granule = granule << 8 | page[6 + i];
        // -1 marks a page where no packet ends.
        if (int64_t(granule) > 0) return int64_t(granule);
    }
    return 0;
}

}  // namespace orlina::song_engine
