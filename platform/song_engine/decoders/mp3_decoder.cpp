// MP3 through libmpg123: gapless (the encoder delay and padding LAME records are dropped),
// float output fixed to the file's own rate and channels, seeks exact to the sample.
#include <mpg123.h>

#include <mutex>

#include "platform/song_engine/decoders/mp3_frames.h"
#include "platform/song_engine/decoders/sample_layout.h"
#include "platform/song_engine/decoders/song_file.h"
#include "platform/song_engine/song_sniffer.h"

namespace orlina::song_engine {

namespace {

class Mp3Decoder final : public SongDecoder {
public:
    ~Mp3Decoder() override {
        if (handle_) {
            mpg123_close(handle_);
            mpg123_delete(handle_);
        }
    }

    bool open(const std::string& path) {
        if (!file_.open(path)) return false;
        const auto start = findMp3Start(file_);
        if (!start) return false;
        static std::once_flag initialised;
        std::call_once(initialised, [] { mpg123_init(); });
        handle_ = mpg123_new(nullptr, nullptr);
        if (!handle_) return false;
        // No fuzzy seeks (exact ones), no resampling when a frame of another rate turns up (the
        // stream ends there instead), and nothing printed on stderr.
        mpg123_param(handle_, MPG123_REMOVE_FLAGS, MPG123_FUZZY | MPG123_AUTO_RESAMPLE, 0);
        mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET | MPG123_FORCE_FLOAT, 0);
        mpg123_param(handle_, MPG123_PREFRAMES, SeekPreframes, 0);
        format_ = {start->first.rate, start->first.channels};
        // Float at every rate and channel count the stream may have: a later frame of another
        // rate or count then shows as a new format, where the song ends, and mpg123 has no
        // reason to complain on stderr (it does that when no allowed format fits a frame).
        mpg123_format_none(handle_);
        const long* rates = nullptr;
        size_t rateCount = 0;
        mpg123_rates(&rates, &rateCount);
        for (size_t i = 0; i < rateCount; ++i)
            mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
        if (mpg123_open_fd(handle_, file_.fd()) != MPG123_OK) return false;
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK) return false;
        if (rate != long(format_.rate) || channels != int(format_.channels) || encoding != MPG123_ENC_FLOAT_32)
            return false;
        if (start->infoFrames > 0) {
            // The count of the Info frame, less the delay and padding LAME records.
            const off_t length = mpg123_length(handle_);
            frames_ = length > 0 ? length : start->infoFrames * start->first.samplesPerFrame;
            lengthMs_ = start->infoFrames * start->first.samplesPerFrame * 1000 / format_.rate;
        } else {
            // mpg123 estimates from the first frame alone, which a VBR file starts small;
            // the first frames' mean size is closer.
            frames_ = start->estimatedFrames * start->first.samplesPerFrame;
            lengthMs_ = frames_ * 1000 / format_.rate;
        }
        return frames_ > 0 && frames_ <= MaxSongFrames;
    }

    SongFormat format() const override { return format_; }
    int64_t frames() const override { return frames_; }
    int64_t lengthMs() const override { return lengthMs_; }
    const char* name() const override { return "mp3"; }

    long read(float* out, long frames) override {
        if (ended_ || frames <= 0) return 0;
        const size_t frameBytes = sizeof(float) * format_.channels;
        long done = 0;
        while (done < frames) {
            size_t got = 0;
            const int result = mpg123_read(handle_, out + done * format_.channels,
                                           size_t(frames - done) * frameBytes, &got);
            done += long(got / frameBytes);
            if (result == MPG123_NEW_FORMAT) {
                long rate = 0;
                int channels = 0, encoding = 0;
                mpg123_getformat(handle_, &rate, &channels, &encoding);
                if (rate == long(format_.rate) && channels == int(format_.channels)) continue;
            } else if (result == MPG123_OK) {
                if (got > 0) continue;
                // OK with nothing given: mpg123 skipped a bad frame; give up only on a run of them.
                if (++emptyReads_ < MaxEmptyReads) continue;
            }
            ended_ = true;  // the end, an error, or a change of format we do not follow
            break;
        }
        if (done > 0) emptyReads_ = 0;
        for (long i = 0; i < done * long(format_.channels); ++i) out[i] = clampSample(out[i]);
        return done;
    }

    bool seek(int64_t frame) override {
        if (frame < 0 || frame > frames_) return false;
        const off_t at = mpg123_seek(handle_, off_t(frame), SEEK_SET);
        ended_ = false;
        emptyReads_ = 0;
        if (at == off_t(frame)) return true;
        // Past the real end (frames() was only an estimate), or a damaged file: back to 0.
        mpg123_seek(handle_, 0, SEEK_SET);
        return false;
    }

private:
    // Reads in a row that give nothing before the stream counts as ended.
    static constexpr int MaxEmptyReads = 64;
    // Frames decoded before a seek's target to refill the bit reservoir: a frame may take its
    // data from up to 511 bytes back, which in a VBR file of small frames spans about 9 of them.
    // Fewer leave the first frames after the seek silent.
    static constexpr long SeekPreframes = 16;

    SongFile file_;
    mpg123_handle* handle_ = nullptr;
    SongFormat format_;
    int64_t frames_ = 0;
    int64_t lengthMs_ = 0;
    bool ended_ = false;
    int emptyReads_ = 0;
};

}  // namespace

std::unique_ptr<SongDecoder> openMp3Decoder(const std::string& path) {
    auto decoder = std::make_unique<Mp3Decoder>();
    if (!decoder->open(path)) return nullptr;
    return decoder;
}

}  // namespace orlina::song_engine
