/*
 * Turns one range of a FLAC stream into interleaved samples at their final place in a shared
 * buffer. open() looks at the first bytes, starts libFLAC on a file or on memory and collects the
 * stream's facts; decode() then lets libFLAC push frames into write() until the range is full. The
 * callbacks cannot return a reason through libFLAC, so they leave it in failure_, and open() and
 * decode() judge the outcome by that and by reachedEnd_. decode() relies on a successful open()
 * and serves one range per object, since a bounded range ends by aborting libFLAC.
 */
#include "platform/pulse/flac_part_decoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/pulse/flac_decoder.h"

namespace orlina {

namespace {

enum class Container { NativeFlac, OggFlac, Unknown };

// Goes by the leading magic bytes; a head too short for a signature does not match it, so an empty
// source is Unknown.
Container containerOf(const uint8_t* head, size_t size) {
    if (size >= 4 && std::memcmp(head, "fLaC", 4) == 0) return Container::NativeFlac;
    // libFLAC skips an ID3v2 tag in front of a native stream by itself.
    if (size >= 3 && std::memcmp(head, "ID3", 3) == 0) return Container::NativeFlac;
    // This only shows an Ogg container. One that carries something other than FLAC is turned down
    // later, when open() finds no usable STREAMINFO.
    if (size >= 4 && std::memcmp(head, "OggS", 4) == 0) return Container::OggFlac;
    return Container::Unknown;
}

// Frames go into the buffer interleaved, each sample shifted up to the container's full width.
template <typename Sample>
void interleaveWide(const FLAC__int32* const in[], unsigned channels, unsigned shift, size_t count,
                    uint8_t* dst) {
    Sample* out = reinterpret_cast<Sample*>(dst);
    // Stereo gets both channels in one pass, with the same result as the general loop below.
    if (channels == 2) {
        const FLAC__int32* l = in[0];
        const FLAC__int32* r = in[1];
        for (size_t i = 0; i < count; ++i) {
            // The shift is done unsigned because shifting a negative value left is not defined in
            // older C++ standards. An 8-bit -1 shifted by 8 becomes 0xFFFFFF00, which is kept as
            // the 16-bit value -256.
            out[2 * i] = Sample(uint32_t(l[i]) << shift);
            out[2 * i + 1] = Sample(uint32_t(r[i]) << shift);
        }
        return;
    }
    for (unsigned c = 0; c < channels; ++c) {
        const FLAC__int32* src = in[c];
        // Sample i of channel c lands at i * channels + c: with 6 channels, sample 2 of channel 1
        // goes to slot 13.
        for (size_t i = 0; i < count; ++i) out[i * channels + c] = Sample(uint32_t(src[i]) << shift);
    }
}

// No integer type is three bytes wide, so each sample is written byte by byte, lowest first. A
// 20-bit sample 0x12345 is shifted by 4 to 0x123450 and stored as 50 34 12.
void interleavePacked24(const FLAC__int32* const in[], unsigned channels, unsigned shift, size_t count,
                        uint8_t* dst) {
    for (size_t i = 0; i < count; ++i) {
        for (unsigned c = 0; c < channels; ++c) {
            const uint32_t v = uint32_t(in[c][i]) << shift;
            dst[0] = uint8_t(v);
            dst[1] = uint8_t(v >> 8);
            dst[2] = uint8_t(v >> 16);
            dst += 3;
        }
    }
}

const char* describe(FLAC__StreamDecoderErrorStatus status) {
    switch (status) {
        case FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC: return "lost sync in the FLAC data";
        case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_HEADER: return "damaged FLAC frame header";
        case FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH: return "damaged FLAC frame (CRC mismatch)";
        case FLAC__STREAM_DECODER_ERROR_STATUS_UNPARSEABLE_STREAM: return "FLAC data this decoder cannot parse";
        default: return "damaged FLAC data";
    }
}

}  // namespace

FlacPartDecoder::FlacPartDecoder(const FlacSource& source) : source_(source) {}

FlacPartDecoder::~FlacPartDecoder() {
    if (decoder_) FLAC__stream_decoder_delete(decoder_);  // finishes the stream and closes its file
}

// The first reason wins, because one fault often sets off others. An empty failure_ means success,
// so a reason must not be empty.
bool FlacPartDecoder::fail(std::string reason) {
    if (failure_.empty()) failure_ = std::move(reason);
    return false;
}

bool FlacPartDecoder::init(std::string* why) {
    uint8_t head[4] = {};
    size_t headSize = 0;
    FILE* file = nullptr;
    if (source_.data) {
        headSize = std::min<size_t>(source_.size, sizeof head);
        std::memcpy(head, source_.data, headSize);
    } else {
        file = std::fopen(source_.path.c_str(), "rb");
        if (!file) {
            if (why) *why = "cannot open " + source_.path;
            return false;
        }
        headSize = std::fread(head, 1, sizeof head, file);
        // libFLAC has to see the stream from its first byte, signature included.
        std::rewind(file);
    }
    const Container container = containerOf(head, headSize);
    // The container is tested first, so no decoder is created for a foreign file. Until an init
    // call below takes it over, the FILE has to be closed here.
    if (container == Container::Unknown || !(decoder_ = FLAC__stream_decoder_new())) {
        if (file) std::fclose(file);
        if (why) *why = container == Container::Unknown ? "not a FLAC file" : "out of memory";
        return false;
    }

    const bool ogg = container == Container::OggFlac;
    FLAC__StreamDecoderInitStatus status;
    if (file) {
        // On every outcome libFLAC owns the FILE from here on.
        status = ogg ? FLAC__stream_decoder_init_ogg_FILE(decoder_, file, onWrite, onMetadata, onError, this)
                     : FLAC__stream_decoder_init_FILE(decoder_, file, onWrite, onMetadata, onError, this);
    } else {
        // Memory needs the read, seek, tell, length and eof callbacks as well; for a FILE libFLAC
        // does that work itself.
        status = ogg ? FLAC__stream_decoder_init_ogg_stream(decoder_, onRead, onSeek, onTell, onLength, onEof,
                                                            onWrite, onMetadata, onError, this)
                     : FLAC__stream_decoder_init_stream(decoder_, onRead, onSeek, onTell, onLength, onEof, onWrite,
                                                        onMetadata, onError, this);
    }
    if (status != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        if (why) *why = ogg ? "Ogg FLAC is not supported by this libFLAC" : "cannot start the FLAC decoder";
        // decoder_ stays set here and is deleted by the destructor.
        return false;
    }
    return true;
}

bool FlacPartDecoder::open(std::string* why) {
    if (!init(why)) return false;
    // This call runs onMetadata(), which fills facts_. Its success alone does not prove that a
    // STREAMINFO was seen or was usable, hence the other two tests.
    if (!FLAC__stream_decoder_process_until_end_of_metadata(decoder_) || !haveStreamInfo_ || !failure_.empty()) {
        if (why) *why = failure_.empty() ? "not a FLAC file (no STREAMINFO)" : failure_;
        return false;
    }
    return true;
}

bool FlacPartDecoder::decode(SampleBuffer& out, int64_t first, int64_t end, std::string* why) {
    // All of this state must be in place before the seek, because libFLAC may call write() from
    // within it.
    out_ = &out;
    containerBytes_ = sampleContainerBytes(facts_.bits);
    cursor_ = first;
    end_ = end;
    // An empty range counts as finished: nothing is sought or decoded, and the call succeeds.
    reachedEnd_ = end >= 0 && first >= end;
    failure_.clear();

    bool seekOk = true;
    // After a seek the first block may be a partial one that starts exactly at the wanted frame,
    // which is why write() can expect it at cursor_.
    if (first > 0 && !reachedEnd_) seekOk = FLAC__stream_decoder_seek_absolute(decoder_, FLAC__uint64(first));
    // If a callback has already recorded a fault during the seek, that more exact reason is kept.
    if (!seekOk) fail("cannot seek to frame " + std::to_string(first));
    // The return value is not used: a bounded range ends with write() aborting, so the checks
    // below decide.
    if (!reachedEnd_ && failure_.empty()) FLAC__stream_decoder_process_until_end_of_stream(decoder_);

    // Without a fixed end, only libFLAC's own end-of-stream state shows that everything was read.
    if (failure_.empty() && end_ < 0 &&
        FLAC__stream_decoder_get_state(decoder_) != FLAC__STREAM_DECODER_END_OF_STREAM) {
        fail("the FLAC decoder stopped early");
    }
    // With end 10000 and a stream that runs out at 9000, reachedEnd_ is still false and the decode
    // fails.
    if (failure_.empty() && end_ >= 0 && !reachedEnd_) fail("the file ends early (truncated?)");
    if (!failure_.empty()) {
        if (why) *why = failure_;
        return false;
    }
    return true;
}

// Called by libFLAC for each decoded frame; places it at cursor_ and moves cursor_ on. Every abort
// leaves either failure_ or reachedEnd_ set, apart from a frame that arrives before decode() has
// given a buffer.
FLAC__StreamDecoderWriteStatus FlacPartDecoder::write(const FLAC__Frame* frame, const FLAC__int32* const buffer[]) {
    const auto abort = FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    if (!out_ || reachedEnd_ || !failure_.empty()) return abort;
    // Relaxed order is enough, since the flag is only a signal and no other data is read on the
    // strength of it.
    if (abandon_ && abandon_->load(std::memory_order_relaxed)) {
        fail("the decode was abandoned");
        return abort;
    }
    const FLAC__FrameHeader& h = frame->header;
    // The buffer was laid out from STREAMINFO. A frame of another shape would break the offsets
    // and the shift computed below.
    if (h.channels != facts_.channels || h.bits_per_sample != facts_.bits) {
        fail("a FLAC frame differs in channels or bits from the stream");
        return abort;
    }
    // Each frame must begin where the last one ended: after 4096 samples per channel the next must
    // carry number 4096. A gap would otherwise leave samples misplaced without notice. Frames that
    // carry only a frame number are not checked.
    if (h.number_type == FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER && h.number.sample_number != uint64_t(cursor_)) {
        fail("FLAC frames out of sequence");
        return abort;
    }

    int64_t count = h.blocksize;
    const size_t frameBytes = size_t(facts_.channels) * containerBytes_;
    if (end_ >= 0) {
        // The last block is cut at the end of the range: with end_ 10000, cursor_ 8192 and a block
        // of 4096, only 1808 are taken. The buffer is not grown here; the caller must have
        // reserved the whole range, as another decoder may be writing to the same memory.
        count = std::min<int64_t>(count, end_ - cursor_);
    } else {
        const size_t needed = size_t(cursor_ + count) * frameBytes;
        // At least doubling keeps the number of reallocations low. For 16-bit stereo with 262144
        // bytes reserved, a block of 4096 at cursor_ 65536 needs 278528, so 524288 are requested.
        if (needed > out_->capacity() && !out_->reserve(std::max(needed, out_->capacity() * 2))) {
            fail("not enough memory for the decoded samples");
            return abort;
        }
    }

    // Taken only after the possible growth, which may move the memory. cursor_ counts from the
    // start of the sound, not of the range, so each half lands in its own place.
    uint8_t* dst = out_->data() + size_t(cursor_) * frameBytes;
    // Gives 8 for 8-bit samples in 2 bytes, 4 for 20-bit samples in 3, and 0 when the bits fill
    // the container.
    const unsigned shift = containerBytes_ * 8 - facts_.bits;
    switch (containerBytes_) {
        case 2: interleaveWide<int16_t>(buffer, facts_.channels, shift, size_t(count), dst); break;
        case 3: interleavePacked24(buffer, facts_.channels, shift, size_t(count), dst); break;
        default: interleaveWide<int32_t>(buffer, facts_.channels, shift, size_t(count), dst); break;
    }
    cursor_ += count;
    // Aborting is the normal way to finish a bounded range; reachedEnd_ is what tells decode()
    // that this abort was a success.
    if (end_ >= 0 && cursor_ >= end_) {
        reachedEnd_ = true;  // the rest of the stream is another decoder's, or beyond the announced length
        return abort;
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

FLAC__StreamDecoderWriteStatus FlacPartDecoder::onWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                        const FLAC__int32* const buffer[], void* self) {
    return static_cast<FlacPartDecoder*>(self)->write(frame, buffer);
}

// Only the first usable STREAMINFO counts, and other metadata blocks are ignored.
void FlacPartDecoder::onMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* self) {
    auto& me = *static_cast<FlacPartDecoder*>(self);
    if (block->type != FLAC__METADATA_TYPE_STREAMINFO || me.haveStreamInfo_) return;
    const auto& info = block->data.stream_info;
    // These limits protect later arithmetic: at least one channel keeps the frame size above zero,
    // which the whole-file decoder divides by, and at most 32 bits keeps the shift in write() from
    // wrapping below zero.
    if (info.channels < 1 || info.channels > 8 || info.bits_per_sample < 4 || info.bits_per_sample > 32 ||
        info.sample_rate == 0) {
        me.fail("unusable FLAC STREAMINFO");
        return;
    }
    me.facts_ = {info.sample_rate, info.channels, info.bits_per_sample, info.total_samples};
    me.haveStreamInfo_ = true;
}

// libFLAC may find its way back into the stream after an error and go on delivering frames. The
// recorded fault makes write() refuse them, so damage cannot pass as a complete sound.
void FlacPartDecoder::onError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* self) {
    auto& me = *static_cast<FlacPartDecoder*>(self);
    // Damage after the last frame we need (trailing junk, a tag appended at the end) is harmless.
    if (!me.reachedEnd_) me.fail(describe(status));
}

FLAC__StreamDecoderReadStatus FlacPartDecoder::onRead(const FLAC__StreamDecoder*, FLAC__byte buffer[],
                                                      size_t* bytes, void* self) {
    auto& me = *static_cast<FlacPartDecoder*>(self);
    // Cannot wrap: onSeek() refuses offsets past the end, and each read advances by no more than
    // what is left.
    const size_t left = me.source_.size - me.memoryOffset_;
    if (left == 0) {
        *bytes = 0;
        return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }
    const size_t n = std::min(*bytes, left);
    std::memcpy(buffer, me.source_.data + me.memoryOffset_, n);
    me.memoryOffset_ += n;
    *bytes = n;
    return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderSeekStatus FlacPartDecoder::onSeek(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* self) {
    auto& me = *static_cast<FlacPartDecoder*>(self);
    // An offset equal to the size is accepted; the next read then reports the end of the stream.
    if (offset > me.source_.size) return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    me.memoryOffset_ = size_t(offset);
    return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
}

FLAC__StreamDecoderTellStatus FlacPartDecoder::onTell(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* self) {
    *offset = static_cast<FlacPartDecoder*>(self)->memoryOffset_;
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus FlacPartDecoder::onLength(const FLAC__StreamDecoder*, FLAC__uint64* length,
                                                          void* self) {
    *length = static_cast<FlacPartDecoder*>(self)->source_.size;
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool FlacPartDecoder::onEof(const FLAC__StreamDecoder*, void* self) {
    auto& me = *static_cast<FlacPartDecoder*>(self);
    // Agrees with onRead(), which reports the end at the same offset.
    return me.memoryOffset_ >= me.source_.size;
}

}  // namespace orlina
