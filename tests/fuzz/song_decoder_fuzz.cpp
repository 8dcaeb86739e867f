// Feeds arbitrary bytes to one decoder of the song engine (SONG_FUZZ_OPEN names its open
// function; openSongDecoder, the default, also checks the sniffing): the open either refuses
// or gives a decoder with a valid format, whose reads give samples in [-1, 1], never more
// frames than asked, and end; seeks anywhere in and past the sound neither crash nor hang.
// The bytes reach the decoder as a file, a memfd named by its /proc path.
// Seeds: tests/fuzz/corpus/song_*/. Build and run (60 s), e.g. the MP3 decoder:
//   clang++-14 -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I. -I/usr/include/opus \
//     -DSONG_FUZZ_OPEN=openMp3Decoder tests/fuzz/song_decoder_fuzz.cpp platform/song_engine/decoders/*.cpp \
//     -lmpg123 -lsndfile -lvorbisfile -lvorbis -lopusfile -lopus -logg -lFLAC -o song_mp3_fuzz && \
//     ./song_mp3_fuzz -max_total_time=60 NEW_CORPUS tests/fuzz/corpus/song_mp3
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/song_engine/song_sniffer.h"

#ifndef SONG_FUZZ_OPEN
#define SONG_FUZZ_OPEN openSongDecoder
#define SONG_FUZZ_SNIFF 1
#endif

namespace {

using orlina::song_engine::SongDecoder;

// The most frames one pass reads: a tiny Opus file may hold many seconds of packets, and the
// fuzzer wants many inputs a second, not whole songs.
constexpr int64_t MaxFrames = 1 << 20;
constexpr long Block = 4096;

// Reads up to MaxFrames frames; aborts on a sample outside [-1, 1] or a read past what was asked.
int64_t readThrough(SongDecoder& decoder) {
    const unsigned channels = decoder.format().channels;
    std::vector<float> block(size_t(Block) * channels);
    int64_t total = 0;
    while (total < MaxFrames) {
        const long got = decoder.read(block.data(), Block);
        if (got < 0 || got > Block) std::abort();
        if (got == 0) break;
        for (long i = 0; i < got * long(channels); ++i) {
            if (!(block[size_t(i)] >= -1.0f && block[size_t(i)] <= 1.0f)) std::abort();
        }
        total += got;
    }
    return total;
}

const std::string& inputPath() {
    static const std::string path = [] {
        const int fd = memfd_create("song_fuzz", MFD_CLOEXEC);
        if (fd < 0) std::abort();
        return "/proc/self/fd/" + std::to_string(fd);
    }();
    return path;
}

}  // namespace

// libopusfile 0.12 leaks the comments it had parsed when an open fails on a stream with a bad
// second header (op_open_file alone shows it, 68 bytes a file). Leaks anywhere else still fail.
extern "C" const char* __lsan_default_suppressions() { return "leak:libopusfile.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = inputPath();
    const int fd = std::stoi(path.substr(path.rfind('/') + 1));
    if (ftruncate(fd, 0) != 0 || (size && pwrite(fd, data, size, 0) != ssize_t(size))) std::abort();

    auto decoder = orlina::song_engine::SONG_FUZZ_OPEN(path);
#ifdef SONG_FUZZ_SNIFF
    if (orlina::song_engine::songEngineTakes(path) != (decoder != nullptr)) std::abort();
#endif
    if (!decoder) return 0;
    const auto format = decoder->format();
    if (format.channels < 1 || format.channels > 8 || format.rate < 1 || format.rate > 768000) std::abort();
    const int64_t frames = decoder->frames();
    if (frames < 0 || decoder->lengthMs() < 0) std::abort();
    if (decoder->name() == nullptr) std::abort();

    readThrough(*decoder);
    for (const int64_t at : {frames / 2, int64_t(0), frames, frames + 1, frames / 3, int64_t(-1)}) {
        if (decoder->seek(at) && (at < 0 || at > frames)) std::abort();
        readThrough(*decoder);
    }
    return 0;
}
