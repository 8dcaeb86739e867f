// WAVE (plain, WAVE_FORMAT_EXTENSIBLE, RF64) and AIFF/AIFF-C with PCM or float data, through
// libsndfile. Compressed data (ADPCM, GSM, u-law, A-law, ...) is refused: libmpv plays it.
#include <sndfile.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/song_engine/decoders/sample_layout.h"
#include "platform/song_engine/decoders/song_file.h"
#include "platform/song_engine/song_sniffer.h"

namespace orlina::song_engine {

namespace {

bool takenContainer(int format) {
    switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64:
    case SF_FORMAT_AIFF:  // AIFF-C too
        return true;
    default:
        return false;
    }
}

bool takenData(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
        return true;
    default:
        return false;
    }
}

uint32_t little32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Whether a list chunk of a RIFF, RF64 or BW64 WAVE file's header is larger than the file, or
// holds a chunk larger than itself. libsndfile's header parser goes round for ever on some such
// lists (a size it reads as negative points back into the header), so a file with one is
// refused before libsndfile sees it. Only
// the lists are looked at: a data chunk longer than the file is a truncated song, which plays as
// far as it goes.
bool listsOverflow(const SongFile& file) {
    // The header chunks come first; a list after this many bytes is past the sound.
    constexpr long HeaderBytes = 1 << 16;
    std::vector<uint8_t> head(static_cast<size_t>(HeaderBytes));
    const long got = file.readAt(0, head.data(), HeaderBytes);
    if (got < 12) return false;
    const bool wave = (std::memcmp(head.data(), "RIFF", 4) == 0 || std::memcmp(head.data(), "RF64", 4) == 0 ||
                       std::memcmp(head.data(), "BW64", 4) == 0) &&
                      std::memcmp(head.data() + 8, "WAVE", 4) == 0;
    if (!wave) return false;
    for (long at = 12; at + 8 <= got;) {
        const uint32_t size = little32(head.data() + at + 4);
        if (std::memcmp(head.data() + at, "LIST", 4) == 0) {
            const uint64_t end = uint64_t(at) + 8 + size;
            if (size < 4 || end > uint64_t(file.size())) return true;
            // Some writers leave odd chunks in a list unpadded, which throws this walk off: only a
            // size libsndfile would take as negative counts against the file.
            for (uint64_t sub = uint64_t(at) + 12; sub + 8 <= end && sub + 8 <= uint64_t(got);) {
                const uint64_t subSize = little32(head.data() + sub + 4);
                if (subSize >= 0x80000000u) return true;
                sub += 8 + subSize + (subSize & 1);
            }
        }
        if (std::memcmp(head.data() + at, "data", 4) == 0) return false;
        at += 8 + long(size) + long(size & 1);
        if (at < 0) return false;
    }
    return false;
}

class SndfileDecoder final : public SongDecoder {
public:
    ~SndfileDecoder() override {
        if (sound_) sf_close(sound_);
    }

    bool open(const std::string& path) {
        if (!file_.open(path) || listsOverflow(file_)) return false;
        SF_INFO info{};
        // The descriptor stays ours (close_desc 0): SongFile closes it after sf_close.
        sound_ = sf_open_fd(file_.fd(), SFM_READ, &info, 0);
        if (!sound_) return false;
        if (!takenContainer(info.format) || !takenData(info.format)) return false;
        if (info.channels < 1 || info.channels > int(MaxSongChannels) || info.samplerate < 1 ||
            info.samplerate > 768000 || info.frames <= 0 || info.frames > MaxSongFrames)
            return false;
        format_ = {unsigned(info.samplerate), unsigned(info.channels)};
        // libsndfile counts the frames the file really holds when a header claims more.
        frames_ = info.frames;
        return true;
    }

    SongFormat format() const override { return format_; }
    int64_t frames() const override { return frames_; }
    const char* name() const override { return "wave"; }

    long read(float* out, long frames) override {
        if (frames <= 0) return 0;
        const sf_count_t got = sf_readf_float(sound_, out, frames);
        if (got <= 0) return 0;
        // Integer data comes scaled to [-1, 1); float data comes as stored.
        for (sf_count_t i = 0; i < got * format_.channels; ++i) out[i] = clampSample(out[i]);
        return long(got);
    }

    bool seek(int64_t frame) override {
        if (frame < 0 || frame > frames_) return false;
        if (sf_seek(sound_, frame, SEEK_SET) == frame) return true;
        sf_seek(sound_, 0, SEEK_SET);
        return false;
    }

private:
    SongFile file_;
    SNDFILE* sound_ = nullptr;
    SongFormat format_;
    int64_t frames_ = 0;
};

}  // namespace

std::unique_ptr<SongDecoder> openSndfileDecoder(const std::string& path) {
    auto decoder = std::make_unique<SndfileDecoder>();
    if (!decoder->open(path)) return nullptr;
    return decoder;
}

}  // namespace orlina::song_engine
