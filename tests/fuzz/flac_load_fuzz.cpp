// Feeds arbitrary bytes to the FLAC decoder, once in one pass and once as two halves decoded
// at once: the halves refuse only what one pass refuses, what both take gives the same samples,
// the samples fit the stream's facts, and neither may crash, hang or leak.
// libFLAC checks a frame against the frames before it (the blocking strategy, the sample
// numbers), and a decoder that seeks to the middle starts without them: damage after the middle
// that stops a reader from the start can pass there unseen, and the halves then take a stream
// that one pass refuses. Both answers are safe; the halves' sound must still fit its facts.
// Seeds: tests/fuzz/corpus/flac/. Build and run (60 s):
//   clang++-14 -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I. tests/fuzz/flac_load_fuzz.cpp \
//     platform/pulse/flac_decoder.cpp platform/pulse/flac_part_decoder.cpp platform/pulse/sample_buffer.cpp -lFLAC -lpthread \
//     -o flac_load_fuzz && ./flac_load_fuzz -max_total_time=60 NEW_CORPUS tests/fuzz/corpus/flac
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/pulse/flac_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orlina::DecodedAudio whole, halves;
    std::string why;
    const bool wholeOk = orlina::decodeFlacMemory(data, size, whole, &why, {INT64_MAX});
    const bool halvesOk = orlina::decodeFlacMemory(data, size, halves, &why, {2});
    if (wholeOk && !halvesOk) std::abort();
    if (!halvesOk) {
        if (why.empty() || whole.samples.data() || halves.samples.data()) std::abort();
        return 0;
    }
    if (!wholeOk) {
        if (whole.samples.data() || halves.channels < 1 || halves.channels > 8 || halves.frames < 2 ||
            halves.bytesPerSample != orlina::sampleContainerBytes(halves.bits))
            std::abort();
        return 0;
    }
    if (whole.frames != halves.frames || whole.channels != halves.channels || whole.bits != halves.bits ||
        whole.rate != halves.rate || whole.bytesPerSample != orlina::sampleContainerBytes(whole.bits))
        std::abort();
    if (whole.channels < 1 || whole.channels > 8 || whole.frames < 0) std::abort();
    if (whole.bytes() > 0 && std::memcmp(whole.samples.data(), halves.samples.data(), whole.bytes()) != 0)
        std::abort();
    return 0;
}
