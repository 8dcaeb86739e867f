// Ogg Vorbis through libvorbisfile. The first link sets the format; a chained link of another
// rate or channel count ends the song there.
#include <vorbis/vorbisfile.h>

#include "platform/song_engine/decoders/ogg_codec.h"
#include "platform/song_engine/decoders/sample_layout.h"
#include "platform/song_engine/decoders/song_file.h"
#include "platform/song_engine/song_sniffer.h"

namespace orlina::song_engine {

namespace {

// Follows fread: the result counts whole items, not bytes, so 10 bytes got with size 4 return 2.
// An error and the end of the file both give 0.
size_t readSource(void* to, size_t size, size_t count, void* source) {
    const long got = static_cast<SongFile*>(source)->read(to, long(size * count));
    return got > 0 && size ? size_t(got) / size : 0;
}
int seekSource(void* source, ogg_int64_t offset, int whence) {
    return static_cast<SongFile*>(source)->seek(offset, whence) < 0 ? -1 : 0;
}
long tellSource(void* source) { return long(static_cast<SongFile*>(source)->tell()); }

class VorbisDecoder final : public SongDecoder {
public:
    // This body runs before the members are destroyed, so ov_clear still finds file_ open. Without
    // a successful open there is nothing to clear.
    ~VorbisDecoder() override {
        if (opened_) ov_clear(&vorbis_);
    }

    bool open(const std::string& path) {
        if (!file_.open(path) || oggCodec(file_) != OggCodec::Vorbis) return false;
        // The null close callback leaves the descriptor to file_. libvorbisfile keeps the pointer
        // to file_, so this object must stay at its address.
        const ov_callbacks callbacks{readSource, seekSource, nullptr, tellSource};
        if (ov_open_callbacks(&file_, &vorbis_, nullptr, 0, callbacks) != 0) return false;
        opened_ = true;
        const vorbis_info* info = ov_info(&vorbis_, 0);
        if (!ov_seekable(&vorbis_) || !info || info->channels < 1 || info->channels > int(MaxSongChannels) ||
            info->rate < 1 || info->rate > 768000)
            return false;
        format_ = {unsigned(info->rate), unsigned(info->channels)};
        const ogg_int64_t total = ov_pcm_total(&vorbis_, -1);
        if (total <= 0 || total > MaxSongFrames) return false;  // nothing complete to play (a file cut in its first pages)
        frames_ = total;
        return true;
    }

    SongFormat format() const override { return format_; }
    int64_t frames() const override { return frames_; }
    const char* name() const override { return "vorbis"; }

    // Fills out with interleaved frames over as many decode calls as needed. A short count means
    // the song has ended, and further calls return 0 until a seek clears ended_.
    long read(float* out, long frames) override {
        const auto& map = vorbisToWave(format_.channels);
        long done = 0;
        // A hole (lost pages) is skipped; a bound on them keeps a damaged file from spinning.
        int holes = 0;
        while (done < frames && !ended_) {
            float** pcm = nullptr;
            int link = 0;
            const long got = ov_read_float(&vorbis_, &pcm, int(std::min<long>(frames - done, 4096)), &link);
            // A hole adds no frames. Within one call 999 are skipped; the 1000th falls through to
            // the test below and ends the song.
            if (got == OV_HOLE && ++holes < MaxHoles) continue;
            if (got <= 0) {
                ended_ = true;
                break;
            }
            const vorbis_info* info = ov_info(&vorbis_, link);
            // Checked before copying, since map and the frame width of out hold for the first
            // link's channel count alone.
            if (!info || info->channels != int(format_.channels) || info->rate != long(format_.rate)) {
                ended_ = true;
                break;
            }
            for (long i = 0; i < got; ++i) {
                float* frame = out + (done + i) * format_.channels;
                // pcm has one array per channel, owned by libvorbisfile and good until its next
                // call. With 6 channels map[3] is 5, so the LFE moves from last to fourth.
                for (unsigned c = 0; c < format_.channels; ++c) frame[c] = clampSample(pcm[map[c]][i]);
            }
            done += got;
        }
        return done;
    }

    bool seek(int64_t frame) override {
        if (frame < 0 || frame > frames_) return false;
        // The end has no sample to seek to: nothing more is read until the next seek.
        ended_ = frame == frames_;
        if (ended_ || ov_pcm_seek(&vorbis_, frame) == 0) return true;
        // After a failed seek, playback goes back to the start so the next read has a known
        // position; if that fails too, reading stops. The caller gets false either way.
        if (ov_pcm_seek(&vorbis_, 0) != 0) ended_ = true;
        return false;
    }

private:
    static constexpr int MaxHoles = 1000;

    SongFile file_;
    OggVorbis_File vorbis_{};
    bool opened_ = false;
    SongFormat format_;
    int64_t frames_ = 0;
    bool ended_ = false;
};

}  // namespace

std::unique_ptr<SongDecoder> openVorbisDecoder(const std::string& path) {
    auto decoder = std::make_unique<VorbisDecoder>();
    if (!decoder->open(path)) return nullptr;
    return decoder;
}

}  // namespace orlina::song_engine
