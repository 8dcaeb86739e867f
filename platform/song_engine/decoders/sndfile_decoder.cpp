// AIFF and AIFF-C with PCM or float data, through libsndfile. Compressed data (IMA ADPCM, GSM,
// u-law, A-law, ...) is refused: libmpv plays it. WAVE files have a reader of their own
// (wave_decoder): libsndfile's WAVE header parser goes round for ever on some damaged headers.
#include <sndfile.h>

#include <cstdint>

#include "platform/song_engine/decoders/sample_layout.h"
#include "platform/song_engine/decoders/song_file.h"
#include "platform/song_engine/song_sniffer.h"

namespace orlina::song_engine {

namespace {

bool takenContainer(int format) {
    switch (format & SF_FORMAT_TYPEMASK) {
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

class SndfileDecoder final : public SongDecoder {
public:
    ~SndfileDecoder() override {
        if (sound_) sf_close(sound_);
    }

    bool open(const std::string& path) {
        if (!file_.open(path)) return false;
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
