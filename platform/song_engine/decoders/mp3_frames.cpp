#include "platform/song_engine/decoders/mp3_frames.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/song_engine/decoders/song_file.h"

namespace orlina::song_engine {

namespace {

// Frames that must follow each other for the file to be taken; a file that ends cleanly after
// fewer (a very short sound) still needs two.
constexpr int FramesInARow = 4;
constexpr int FramesInAShortFile = 2;
// How far after the ID3v2 tag the first sync is looked for: encoders put padding or a little
// junk there, never more than a few KB.
constexpr long SyncWindow = 64 * 1024;
// Frames whose mean size estimates the count of a file without an Info frame (a VBR file's first
// frames are the smallest, so the mean of only a few undercounts).
constexpr int FramesForEstimate = 64;

constexpr unsigned short Kbps[2][3][15] = {
    // MPEG-1: layer I, II, III
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    // MPEG-2 and 2.5: layer I, II, III
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};
constexpr unsigned Rates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

bool sameKind(const Mp3Frame& a, const Mp3Frame& b) {
    return a.version == b.version && a.layer == b.layer && a.rate == b.rate && a.channels == b.channels;
}

uint32_t bigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The ID3v2 tag's whole size (header, body, footer) when the file starts with one, else 0.
int64_t id3v2Bytes(const SongFile& file) {
    uint8_t h[10];
    if (file.readAt(0, h, 10) != 10 || std::memcmp(h, "ID3", 3) != 0) return 0;
    if (h[3] == 0xFF || h[4] == 0xFF || (h[6] | h[7] | h[8] | h[9]) & 0x80) return 0;
    const int64_t body = int64_t(h[6]) << 21 | int64_t(h[7]) << 14 | int64_t(h[8]) << 7 | h[9];
    return 10 + body + ((h[5] & 0x10) ? 10 : 0);
}

// The frame count of an Info/Xing or VBRI frame, or -1.
int64_t infoFrameCount(const uint8_t* frame, const Mp3Frame& f) {
    if (f.layer == 3) {
        const unsigned sideInfo = f.version == 1 ? (f.channels == 1 ? 17 : 32) : (f.channels == 1 ? 9 : 17);
        for (unsigned at : {4 + sideInfo, 4 + sideInfo + 2}) {
            if (at + 12 > f.bytes) continue;
            const uint8_t* tag = frame + at;
            if (std::memcmp(tag, "Xing", 4) != 0 && std::memcmp(tag, "Info", 4) != 0) continue;
            if (!(bigEndian32(tag + 4) & 1)) return -1;
            return bigEndian32(tag + 8);
        }
        if (36 + 18 <= f.bytes && std::memcmp(frame + 36, "VBRI", 4) == 0) return bigEndian32(frame + 36 + 14);
    }
    return -1;
}

// Frames from `start` to the end of the file, from the mean size of the first ones (the Info
// frame, when there is one, counts as one).
int64_t estimateFrames(const SongFile& file, int64_t start, const Mp3Frame& first) {
    int64_t end = file.size();
    uint8_t tag[3];
    if (end - start > 128 && file.readAt(end - 128, tag, 3) == 3 && std::memcmp(tag, "TAG", 3) == 0) end -= 128;
    int64_t at = start, counted = 0;
    while (counted < FramesForEstimate && at + 4 <= end) {
        uint8_t h[4];
        if (file.readAt(at, h, 4) != 4) break;
        const auto f = parseMp3Header(h);
        if (!f || !sameKind(*f, first)) break;
        at += f->bytes;
        ++counted;
    }
    if (counted == 0 || at <= start) return 0;
    if (at >= end) return counted;
    return (counted * (end - start) + (at - start) / 2) / (at - start);
}

}  // namespace

std::optional<Mp3Frame> parseMp3Header(const uint8_t h[4]) {
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return std::nullopt;
    const unsigned versionBits = (h[1] >> 3) & 3, layerBits = (h[1] >> 1) & 3;
    const unsigned bitrateIndex = h[2] >> 4, rateIndex = (h[2] >> 2) & 3;
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3 ||
        (h[3] & 3) == 2)
        return std::nullopt;
    Mp3Frame f;
    f.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    f.layer = 4 - layerBits;
    f.rate = Rates[f.version == 1 ? 0 : f.version == 2 ? 1 : 2][rateIndex];
    f.channels = (h[3] >> 6) == 3 ? 1 : 2;
    f.crc = !(h[1] & 1);
    const unsigned padding = (h[2] >> 1) & 1;
    const unsigned bitrate = Kbps[f.version == 1 ? 0 : 1][f.layer - 1][bitrateIndex] * 1000u;
    if (f.layer == 1) {
        f.bytes = (12 * bitrate / f.rate + padding) * 4;
        f.samplesPerFrame = 384;
    } else {
        const unsigned perFrame = f.layer == 3 && f.version != 1 ? 72 : 144;
        f.bytes = perFrame * bitrate / f.rate + padding;
        f.samplesPerFrame = perFrame == 72 ? 576 : 1152;
    }
    if (f.bytes < 4 + (f.crc ? 2 : 0)) return std::nullopt;
    return f;
}

std::optional<Mp3Start> findMp3Start(const SongFile& file) {
    const int64_t tag = id3v2Bytes(file);
    if (tag >= file.size()) return std::nullopt;
    std::vector<uint8_t> window(static_cast<size_t>(std::min<int64_t>(SyncWindow, file.size() - tag)));
    const long got = file.readAt(tag, window.data(), static_cast<long>(window.size()));
    if (got < 4) return std::nullopt;
    window.resize(static_cast<size_t>(got));

    // The largest frame is under 3 KB, so a few frames after the sync are read on their own.
    std::vector<uint8_t> frame(2048 * FramesInARow);
    for (size_t at = 0; at + 4 <= window.size(); ++at) {
        const auto first = parseMp3Header(&window[at]);
        if (!first) continue;
        const int64_t start = tag + static_cast<int64_t>(at);
        int64_t next = start;
        int frames = 0;
        bool endsCleanly = false;
        while (frames < FramesInARow) {
            uint8_t h[4];
            if (next == file.size() || (next + 3 <= file.size() && file.readAt(next, h, 3) == 3 &&
                                        std::memcmp(h, "TAG", 3) == 0)) {
                endsCleanly = true;
                break;
            }
            if (file.readAt(next, h, 4) != 4) break;
            const auto f = parseMp3Header(h);
            if (!f || !sameKind(*f, *first)) break;
            next += f->bytes;
            if (next > file.size()) break;
            ++frames;
        }
        if (frames < FramesInARow && !(endsCleanly && frames >= FramesInAShortFile)) continue;

        Mp3Start found;
        found.offset = start;
        found.first = *first;
        found.estimatedFrames = estimateFrames(file, start, *first);
        frame.resize(first->bytes);
        if (file.readAt(start, frame.data(), first->bytes) == long(first->bytes))
            found.infoFrames = infoFrameCount(frame.data(), *first);
        return found;
    }
    return std::nullopt;
}

}  // namespace orlina::song_engine
