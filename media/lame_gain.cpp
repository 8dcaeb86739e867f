#include "media/lame_gain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace orlina {

namespace {

uint32_t bigEndian(const unsigned char* p, size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

// The ID3v2 tags at `at` (one may follow another), as the count of bytes they take.
size_t id3v2Length(const unsigned char* data, size_t size, size_t at) {
    size_t skipped = 0;
    while (at + skipped + 10 <= size && std::memcmp(data + at + skipped, "ID3", 3) == 0) {
        const unsigned char* h = data + at + skipped;
        if ((h[6] | h[7] | h[8] | h[9]) & 0x80) break;  // not a synchsafe length: no tag
        size_t length = (size_t{h[6]} << 21) | (size_t{h[7]} << 14) | (size_t{h[8]} << 7) | h[9];
        length += 10;
        if (h[5] & 0x10) length += 10;  // a footer
        skipped += length;
    }
    return skipped;
}

// The offset of the Xing or Info header inside a Layer III frame header at p, or 0.
size_t xingOffset(const unsigned char* p) {
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return 0;
    const unsigned version = (p[1] >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const unsigned layer = (p[1] >> 1) & 3;    // 1 Layer III
    if (version == 1 || layer != 1 || (p[2] >> 4) == 15 || ((p[2] >> 2) & 3) == 3) return 0;
    const bool mono = (p[3] >> 6) == 3;
    const size_t sideInfo = version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    return 4 + sideInfo;
}

// One gain field: 3 bits name, 3 bits originator, a sign bit and the gain in tenths of a dB.
std::optional<double> gainField(uint32_t field, unsigned name) {
    if (((field >> 13) & 7) != name || ((field >> 10) & 7) == 0) return std::nullopt;
    const double gain = double(field & 0x1FF) / 10.0;
    return (field >> 9) & 1 ? -gain : gain;
}

ReplayGainTags lameTagAt(const unsigned char* data, size_t size, size_t xing) {
    ReplayGainTags gains;
    if (xing + 8 > size) return gains;
    if (std::memcmp(data + xing, "Xing", 4) != 0 && std::memcmp(data + xing, "Info", 4) != 0) return gains;
    const uint32_t flags = bigEndian(data + xing + 4, 4);
    size_t lame = xing + 8;
    if (flags & 1) lame += 4;    // frame count
    if (flags & 2) lame += 4;    // byte count
    if (flags & 4) lame += 100;  // seek table
    if (flags & 8) lame += 4;    // quality
    if (lame + 19 > size) return gains;
    const unsigned char* tag = data + lame;
    // LAME names itself; libavcodec's encoder writes the same tag under its own name.
    if (std::memcmp(tag, "LAME", 4) != 0 && std::memcmp(tag, "Lavc", 4) != 0 && std::memcmp(tag, "Lavf", 4) != 0)
        return gains;
    // The peak is a fixed-point number with 23 fractional bits; 0 means not measured.
    if (const uint32_t peak = bigEndian(tag + 11, 4); peak != 0) gains.trackPeak = double(peak) / double(1 << 23);
    gains.trackGain = gainField(bigEndian(tag + 15, 2), 1);
    gains.albumGain = gainField(bigEndian(tag + 17, 2), 2);
    if (!gains.trackGain && !gains.albumGain) return ReplayGainTags{};
    return gains;
}

}  // namespace

ReplayGainTags lameGainOf(const unsigned char* head, size_t size) {
    const size_t start = id3v2Length(head, size, 0);
    for (size_t at = start; at < size && at < start + LameSearchBytes && at + 4 <= size; ++at) {
        const size_t xing = xingOffset(head + at);
        if (xing != 0) return lameTagAt(head, size, at + xing);
    }
    return {};
}

ReplayGainTags readLameGain(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    struct stat st {};
    std::vector<unsigned char> head;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // The tags first, then the first frame searched for and its whole LAME tag.
        unsigned char header[10];
        ssize_t n = pread(fd, header, sizeof(header), 0);
        size_t tags = n == ssize_t(sizeof(header)) ? id3v2Length(header, sizeof(header), 0) : 0;
        // A second tag after the first is measured once the first is read past.
        while (tags > 0) {
            unsigned char next[10];
            if (pread(fd, next, sizeof(next), off_t(tags)) != ssize_t(sizeof(next))) break;
            const size_t more = id3v2Length(next, sizeof(next), 0);
            if (more == 0) break;
            tags += more;
        }
        head.resize(LameSearchBytes + 512);
        ssize_t got;
        do got = pread(fd, head.data(), head.size(), off_t(tags));
        while (got < 0 && errno == EINTR);
        head.resize(got > 0 ? size_t(got) : 0);
    }
    close(fd);
    return lameGainOf(head.data(), head.size());
}

}  // namespace orlina
