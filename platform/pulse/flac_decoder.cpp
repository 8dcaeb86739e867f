#include "platform/pulse/flac_decoder.h"

#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/pulse/flac_part_decoder.h"

namespace orlina {

namespace {

// Bigger than any sound worth holding in memory: a header announcing more is taken as damaged.
constexpr uint64_t kMaxSampleBytes = uint64_t(1) << 34;
// No FLAC frame is smaller than this (header, subframe headers, CRC), and none holds more than
// 65535 frames of samples: together they bound what a file of a given size can announce honestly.
constexpr uint64_t kSmallestFrameBytes = 8;
constexpr uint64_t kLargestBlock = 65535;

uint64_t sourceBytes(const FlacSource& source) {
    if (source.data) return source.size;
    std::error_code error;
    const auto size = std::filesystem::file_size(source.path, error);
    return error ? 0 : uint64_t(size);
}

bool decodeWhole(const FlacSource& source, DecodedAudio& out, std::string* why, const FlacDecodeOptions& options) {
    if (why) why->clear();
    FlacPartDecoder head(source);
    head.abandonWhen(options.abandon);
    if (!head.open(why)) return false;
    const FlacStreamFacts facts = head.facts();
    if (options.accept && !options.accept(facts, why)) return false;

    DecodedAudio audio;
    audio.rate = facts.rate;
    audio.channels = facts.channels;
    audio.bits = facts.bits;
    audio.bytesPerSample = sampleContainerBytes(facts.bits);
    const uint64_t frameBytes = audio.frameBytes();

    if (facts.totalFrames == 0) {
        // Length not announced: one decoder, growing the buffer as frames arrive.
        if (!audio.samples.reserve(size_t(frameBytes) * 65536) || !head.decode(audio.samples, 0, -1, why)) {
            if (why && why->empty()) *why = "not enough memory for the decoded samples";
            return false;
        }
        audio.frames = head.decodedEnd();
    } else {
        const uint64_t total = facts.totalFrames;
        if (total > (sourceBytes(source) / kSmallestFrameBytes + 1) * kLargestBlock) {
            if (why) *why = "the file announces more frames than it can hold";
            return false;
        }
        if (total > kMaxSampleBytes / frameBytes || !audio.samples.reserve(size_t(total * frameBytes))) {
            if (why) *why = "the sound is too large to hold in memory";
            return false;
        }
        const int64_t end = int64_t(total);
        bool ok = false;
        bool decodedAlone = true;
        if (end >= options.splitFrames && end >= 2) {
            // The second half goes to a decoder of its own that seeks to the middle; the first
            // stops there. Both write straight into their own parts of the one buffer.
            const int64_t middle = end / 2;
            FlacPartDecoder tail(source);
            tail.abandonWhen(options.abandon);
            bool tailOk = false;
            std::string tailWhy;
            try {
                std::thread worker([&] { tailOk = tail.open(&tailWhy) && tail.decode(audio.samples, middle, end, &tailWhy); });
                ok = head.decode(audio.samples, 0, middle, why);
                worker.join();
                decodedAlone = false;
            } catch (const std::system_error&) {
                // No thread to be had: the one decoder below does all of it.
            }
            if (!decodedAlone && ok && !tailOk) {
                // The seek may have met damage that a reader from the start never reaches (frames
                // beyond the announced length), or found no way in: the file alone decides, read
                // once from the start as without the halves.
                FlacPartDecoder again(source);
                again.abandonWhen(options.abandon);
                ok = again.open(why) && again.decode(audio.samples, 0, end, why);
            }
        }
        if (decodedAlone) ok = head.decode(audio.samples, 0, end, why);
        if (!ok) return false;
        audio.frames = end;
    }
    audio.samples.shrinkTo(audio.bytes());
    out = std::move(audio);
    return true;
}

}  // namespace

unsigned sampleContainerBytes(unsigned bits) { return bits <= 16 ? 2 : bits <= 24 ? 3 : 4; }

bool decodeFlacFile(const std::string& path, DecodedAudio& out, std::string* why, const FlacDecodeOptions& options) {
    FlacSource source;
    source.path = path;
    return decodeWhole(source, out, why, options);
}

bool decodeFlacMemory(const uint8_t* data, size_t size, DecodedAudio& out, std::string* why,
                      const FlacDecodeOptions& options) {
    FlacSource source;
    source.data = data;
    source.size = size;
    if (!data) source.size = 0;
    static const uint8_t empty = 0;
    if (!source.data) source.data = &empty;
    return decodeWhole(source, out, why, options);
}

}  // namespace orlina
