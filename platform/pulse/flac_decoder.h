// Decoding a FLAC file (native or Ogg) fully into memory with libFLAC.
//
// Samples are interleaved, little-endian, at the narrowest width that holds the file's bits:
// up to 16 bits as int16, up to 24 bits as packed 3-byte samples, else int32. Narrower samples
// are shifted up to fill that width (an 8-bit file plays as 16-bit at the same loudness).
//
// A file counts as decoded only when every frame up to the length its STREAMINFO announces
// decoded cleanly: a damaged, truncated or foreign file is a failed load, never a partial sound.
// Frames beyond the announced length, and trailing bytes after the last frame, are ignored.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/pulse/sample_buffer.h"

namespace orlina {

struct DecodedAudio {
    unsigned rate = 0;
    unsigned channels = 0;
    unsigned bits = 0;            // bits per sample of the file
    unsigned bytesPerSample = 0;  // 2, 3 (packed) or 4
    int64_t frames = 0;
    SampleBuffer samples;

    size_t frameBytes() const { return size_t(channels) * bytesPerSample; }
    size_t bytes() const { return size_t(frames) * frameBytes(); }
    // Sounds of one format can follow one another on one stream.
    bool sameFormatAs(const DecodedAudio& other) const {
        return rate == other.rate && channels == other.channels && bytesPerSample == other.bytesPerSample;
    }
};

// What a stream's STREAMINFO tells.
struct FlacStreamFacts {
    unsigned rate = 0;
    unsigned channels = 0;
    unsigned bits = 0;
    uint64_t totalFrames = 0;  // 0: not announced
};

struct FlacDecodeOptions {
    // Streams of at least this many frames are decoded as two halves on two threads.
    int64_t splitFrames = int64_t(1) << 17;
    // Asked once the stream's STREAMINFO is read, before any sample is decoded: false turns the
    // file down at the cost of reading its header only. `why` then says what did not fit.
    std::function<bool(const FlacStreamFacts&, std::string* why)> accept;
    // Once set (from any thread), the decode stops at its next frame and fails.
    const std::atomic<bool>* abandon = nullptr;
};

// On failure `out` is left untouched and `why` (when given) says what was wrong.
bool decodeFlacFile(const std::string& path, DecodedAudio& out, std::string* why = nullptr,
                    const FlacDecodeOptions& options = {});
bool decodeFlacMemory(const uint8_t* data, size_t size, DecodedAudio& out, std::string* why = nullptr,
                      const FlacDecodeOptions& options = {});

// The width a sample of `bits` bits is kept at: 2, 3 or 4 bytes.
unsigned sampleContainerBytes(unsigned bits);

}  // namespace orlina
