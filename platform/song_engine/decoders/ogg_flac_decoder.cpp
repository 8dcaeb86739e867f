// Ogg FLAC through libFLAC's Ogg decoder. FLAC's own channel order for 3 to 8 channels is the
// WAVE order already.
#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <vector>

#include "platform/song_engine/decoders/ogg_codec.h"
#include "platform/song_engine/decoders/sample_layout.h"
#include "platform/song_engine/decoders/song_file.h"
#include "platform/song_engine/song_sniffer.h"

namespace orlina::song_engine {

namespace {

// Turns the FLAC stream inside an Ogg file into interleaved float samples that can be pulled in
// amounts of the caller's choosing. libFLAC hands out whole blocks through callbacks, so read
// copies from pending_ and, once that is used up, has decodeMore run libFLAC until writeFrame has
// filled it again. The metadata callback fixes the format during open, and read and seek rely on
// it, so open must have succeeded first. libFLAC keeps a pointer to the object for its callbacks,
// so the object must stay at one address.
class OggFlacDecoder final : public SongDecoder {
public:
    // Also runs after an open that failed halfway; finish does nothing on a decoder that was never
    // initialised.
    ~OggFlacDecoder() override {
        if (flac_) {
            FLAC__stream_decoder_finish(flac_);
            FLAC__stream_decoder_delete(flac_);
        }
    }

    bool open(const std::string& path) {
        if (!file_.open(path) || oggCodec(file_) != OggCodec::Flac) return false;
        flac_ = FLAC__stream_decoder_new();
        if (!flac_) return false;
        // Must come before init: libFLAC refuses settings on an initialised decoder.
        FLAC__stream_decoder_set_md5_checking(flac_, false);
        if (FLAC__stream_decoder_init_ogg_stream(flac_, readBytes, seekBytes, tellBytes, lengthBytes, atEof,
                                                 writeFrame, readMetadata, noteError,
                                                 this) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
            return false;
        // readMetadata runs inside this call. haveInfo_ is still false afterwards when the stream
        // info was absent or out of range.
        if (!FLAC__stream_decoder_process_until_end_of_metadata(flac_) || !haveInfo_) return false;
        // A stream written without knowing its length (live, or by a muxer) leaves the header's
        // count 0; the last page's position tells it then.
        if (frames_ == 0) frames_ = oggLastGranule(file_);
        return frames_ > 0 && frames_ <= MaxSongFrames;
    }

    SongFormat format() const override { return format_; }
    int64_t frames() const override { return frames_; }
    const char* name() const override { return "ogg-flac"; }

    long read(float* out, long frames) override {
        const long channels = long(format_.channels);
        long done = 0;
        while (done < frames) {
            // taken_ and pending_ count floats, not frames. The buffer is emptied before
            // decodeMore, which would otherwise return without decoding.
            if (taken_ == pending_.size()) {
                pending_.clear();
                taken_ = 0;
                if (ended_ || !decodeMore()) break;
                continue;
            }
            // With 2 channels, 8192 floats pending and 2000 taken, 3096 frames are left; a caller
            // still wanting 1024 gets 1024, and taken_ becomes 4048.
            const long n = std::min<long>(frames - done, long(pending_.size() - taken_) / channels);
            std::copy_n(pending_.begin() + long(taken_), n * channels, out + done * channels);
            taken_ += size_t(n * channels);
            done += n;
        }
        return done;
    }

    bool seek(int64_t frame) override {
        // A frame out of range leaves the position as it was, unlike a failed seek below, which
        // goes back to 0.
        if (frame < 0 || frame > frames_) return false;
        // Cleared before the seek, not after: libFLAC delivers the block holding the target,
        // trimmed to start at it, through writeFrame during the seek itself.
        pending_.clear();
        taken_ = 0;
        ended_ = false;
        failed_ = false;
        if (frame == frames_) {
            ended_ = true;  // libFLAC seeks to a sample only; the end has none
            return true;
        }
        if (FLAC__stream_decoder_seek_absolute(flac_, FLAC__uint64(frame))) return true;
        pending_.clear();
        taken_ = 0;
        // After a seek error libFLAC decodes nothing until it is flushed. If even the start cannot
        // be reached, read gives nothing more.
        FLAC__stream_decoder_flush(flac_);
        if (!FLAC__stream_decoder_seek_absolute(flac_, 0)) ended_ = true;
        return false;
    }

private:
    // Decodes frames until one gives samples; false at the end or on an error that stops it.
    bool decodeMore() {
        // One step may yield no samples, such as when it handles metadata, hence the loop.
        while (pending_.empty()) {
            const auto state = FLAC__stream_decoder_get_state(flac_);
            // libFLAC's Ogg, seek, abort and memory errors are numbered after END_OF_STREAM, so
            // the comparison catches them.
            if (failed_ || state == FLAC__STREAM_DECODER_END_OF_STREAM || state > FLAC__STREAM_DECODER_END_OF_STREAM ||
                !FLAC__stream_decoder_process_single(flac_)) {
                ended_ = true;
                return false;
            }
        }
        return true;
    }

    static FLAC__StreamDecoderReadStatus readBytes(const FLAC__StreamDecoder*, FLAC__byte to[], size_t* bytes,
                                                   void* self) {
        auto* d = static_cast<OggFlacDecoder*>(self);
        const long got = d->file_.read(to, long(*bytes));
        if (got < 0) return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        *bytes = size_t(got);
        // Zero bytes must be reported as the end, as libFLAC would otherwise keep asking for more.
        return got == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }
    static FLAC__StreamDecoderSeekStatus seekBytes(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* self) {
        return static_cast<OggFlacDecoder*>(self)->file_.seek(int64_t(offset), SEEK_SET) < 0
                   ? FLAC__STREAM_DECODER_SEEK_STATUS_ERROR
                   : FLAC__STREAM_DECODER_SEEK_STATUS_OK;
    }
    static FLAC__StreamDecoderTellStatus tellBytes(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* self) {
        const int64_t at = static_cast<OggFlacDecoder*>(self)->file_.tell();
        if (at < 0) return FLAC__STREAM_DECODER_TELL_STATUS_ERROR;
        *offset = FLAC__uint64(at);
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }
    static FLAC__StreamDecoderLengthStatus lengthBytes(const FLAC__StreamDecoder*, FLAC__uint64* length, void* self) {
        *length = FLAC__uint64(static_cast<OggFlacDecoder*>(self)->file_.size());
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }
    static FLAC__bool atEof(const FLAC__StreamDecoder*, void* self) {
        const auto* d = static_cast<OggFlacDecoder*>(self);
        return d->file_.tell() >= d->file_.size();
    }

    static FLAC__StreamDecoderWriteStatus writeFrame(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                     const FLAC__int32* const samples[], void* self) {
        auto* d = static_cast<OggFlacDecoder*>(self);
        const unsigned channels = d->format_.channels;
        // A frame that disagrees with the stream's header is damage: the song ends before it.
        if (!d->haveInfo_ || frame->header.channels != channels || frame->header.bits_per_sample != d->bits_) {
            d->failed_ = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }
        // Full scale becomes 1.0: at 16 bits the factor is 1/32768, so -32768 gives -1.0 and 16384
        // gives 0.5. readMetadata admits 4 to 32 bits, which keeps the shift within 31.
        const float scale = 1.0f / float(1u << (d->bits_ - 1));
        const unsigned count = frame->header.blocksize;
        const size_t base = d->pending_.size();
        d->pending_.resize(base + size_t(count) * channels);
        float* to = d->pending_.data() + base;
        // libFLAC gives one array per channel; the output alternates them, for stereo left 0,
        // right 0, left 1, right 1.
        for (unsigned i = 0; i < count; ++i)
            for (unsigned c = 0; c < channels; ++c) *to++ = clampSample(float(samples[c][i]) * scale);
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void readMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* self) {
        auto* d = static_cast<OggFlacDecoder*>(self);
        // Only the first accepted stream info counts, so the format cannot change under a caller.
        if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO || d->haveInfo_) return;
        const auto& info = metadata->data.stream_info;
        // Returning without setting haveInfo_ is what makes open fail.
        if (info.channels < 1 || info.channels > MaxSongChannels || info.sample_rate < 1 ||
            info.sample_rate > 768000 || info.bits_per_sample < 4 || info.bits_per_sample > 32)
            return;
        d->format_ = {info.sample_rate, info.channels};
        d->bits_ = info.bits_per_sample;
        d->frames_ = int64_t(info.total_samples);
        d->haveInfo_ = true;
    }

    // Lost sync and bad frames are skipped by libFLAC itself; nothing to do here.
    static void noteError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    SongFile file_;
    FLAC__StreamDecoder* flac_ = nullptr;
    SongFormat format_;
    unsigned bits_ = 16;
    int64_t frames_ = 0;
    bool haveInfo_ = false;
    // Set when no more samples will come, by decodeMore or by a seek to the end; the next seek
    // within range clears it.
    bool ended_ = false;
    // Set by writeFrame on a mismatched frame and turned into ended_ by decodeMore, so samples
    // already pending are still played.
    bool failed_ = false;
    // Decoded interleaved samples; the first taken_ of them have already been given to the caller.
    std::vector<float> pending_;
    size_t taken_ = 0;
};

}  // namespace

std::unique_ptr<SongDecoder> openOggFlacDecoder(const std::string& path) {
    auto decoder = std::make_unique<OggFlacDecoder>();
    if (!decoder->open(path)) return nullptr;
    return decoder;
}

}  // namespace orlina::song_engine
