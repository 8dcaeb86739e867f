// Ogg Opus through libopusfile, always at 48000 Hz. The first link sets the channel count; a
// chained link with another count ends the song there.
#include <opusfile.h>

#include <vector>

#include "platform/song_engine/decoders/ogg_codec.h"
#include "platform/song_engine/decoders/sample_layout.h"
#include "platform/song_engine/decoders/song_file.h"
#include "platform/song_engine/song_sniffer.h"

namespace orlina::song_engine {

namespace {

constexpr unsigned OpusRate = 48000;

int readSource(void* source, unsigned char* to, int bytes) {
    const long got = static_cast<SongFile*>(source)->read(to, bytes);
    return got < 0 ? -1 : int(got);
}
int seekSource(void* source, opus_int64 offset, int whence) {
    return static_cast<SongFile*>(source)->seek(offset, whence) < 0 ? -1 : 0;
}
opus_int64 tellSource(void* source) { return static_cast<SongFile*>(source)->tell(); }

class OpusDecoder final : public SongDecoder {
public:
    ~OpusDecoder() override {
        if (opus_) op_free(opus_);
    }

    bool open(const std::string& path) {
        if (!file_.open(path) || oggCodec(file_) != OggCodec::Opus) return false;
        const OpusFileCallbacks callbacks{readSource, seekSource, tellSource, nullptr};
        opus_ = op_open_callbacks(&file_, &callbacks, nullptr, 0, nullptr);
        if (!opus_ || !op_seekable(opus_)) return false;
        const OpusHead* head = op_head(opus_, 0);
        if (!head || head->channel_count < 1 || head->channel_count > int(MaxSongChannels)) return false;
        format_ = {OpusRate, unsigned(head->channel_count)};
        const ogg_int64_t total = op_pcm_total(opus_, -1);
        if (total <= 0 || total > MaxSongFrames) return false;  // nothing complete to play (a file cut in its first pages)
        frames_ = total;
        return true;
    }

    SongFormat format() const override { return format_; }
    int64_t frames() const override { return frames_; }
    const char* name() const override { return "opus"; }

    long read(float* out, long frames) override {
        const auto& map = vorbisToWave(format_.channels);
        const unsigned channels = format_.channels;
        long done = 0;
        int holes = 0;
        while (done < frames && !ended_) {
            // Decoded into a buffer of our own for the reordering; its size in floats bounds what
            // opusfile writes, whatever the link's channel count.
            buffer_.resize(size_t(std::min<long>(frames - done, 5760)) * channels);
            int link = 0;
            const int got = op_read_float(opus_, buffer_.data(), int(buffer_.size()), &link);
            if (got == OP_HOLE && ++holes < MaxHoles) continue;
            const OpusHead* head = got > 0 ? op_head(opus_, link) : nullptr;
            if (!head || head->channel_count != int(channels)) {
                ended_ = true;
                break;
            }
            const long taken = std::min<long>(got, frames - done);
            for (long i = 0; i < taken; ++i) {
                float* frame = out + (done + i) * channels;
                for (unsigned c = 0; c < channels; ++c) frame[c] = clampSample(buffer_[i * channels + map[c]]);
            }
            done += taken;
        }
        return done;
    }

    bool seek(int64_t frame) override {
        if (frame < 0 || frame > frames_) return false;
        // The end has no sample to seek to: nothing more is read until the next seek.
        ended_ = frame == frames_;
        if (ended_ || op_pcm_seek(opus_, frame) == 0) return true;
        if (op_pcm_seek(opus_, 0) != 0) ended_ = true;
        return false;
    }

private:
    static constexpr int MaxHoles = 1000;

    SongFile file_;
    OggOpusFile* opus_ = nullptr;
    SongFormat format_;
    int64_t frames_ = 0;
    bool ended_ = false;
    std::vector<float> buffer_;
};

}  // namespace

std::unique_ptr<SongDecoder> openOpusDecoder(const std::string& path) {
    auto decoder = std::make_unique<OpusDecoder>();
    if (!decoder->open(path)) return nullptr;
    return decoder;
}

}  // namespace orlina::song_engine
