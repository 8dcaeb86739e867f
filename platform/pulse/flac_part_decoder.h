// One libFLAC decoder writing a range of frames of a stream into a shared sample buffer. The
// whole-file decoder runs two of these at once, one per half, on disjoint parts of the buffer.
#pragma once

#include <FLAC/stream_decoder.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/pulse/flac_decoder.h"
#include "platform/pulse/sample_buffer.h"

namespace orlina {

// Where the encoded bytes come from: a file each decoder opens for itself, or bytes in memory
// that outlive the decoders.
struct FlacSource {
    std::string path;
    const uint8_t* data = nullptr;
    size_t size = 0;
};

class FlacPartDecoder {
public:
    explicit FlacPartDecoder(const FlacSource& source);
    ~FlacPartDecoder();
    FlacPartDecoder(const FlacPartDecoder&) = delete;
    FlacPartDecoder& operator=(const FlacPartDecoder&) = delete;

    // Opens the stream and reads its metadata; false for anything without a usable STREAMINFO.
    bool open(std::string* why);
    const FlacStreamFacts& facts() const { return facts_; }
    // A decode under way stops at its next frame once `flag` is set; null never stops it.
    void abandonWhen(const std::atomic<bool>* flag) { abandon_ = flag; }

    // Decodes frames [first, end) into `out`, laid out for facts() at frame `first` onwards.
    // end < 0 means "to the end of the stream", growing `out` as needed. After success,
    // decodedEnd() is the frame after the last one written.
    bool decode(SampleBuffer& out, int64_t first, int64_t end, std::string* why);
    int64_t decodedEnd() const { return cursor_; }

private:
    static FLAC__StreamDecoderWriteStatus onWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                  const FLAC__int32* const buffer[], void* self);
    static void onMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* self);
    static void onError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* self);
    static FLAC__StreamDecoderReadStatus onRead(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                                void* self);
    static FLAC__StreamDecoderSeekStatus onSeek(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* self);
    static FLAC__StreamDecoderTellStatus onTell(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* self);
    static FLAC__StreamDecoderLengthStatus onLength(const FLAC__StreamDecoder*, FLAC__uint64* length, void* self);
    static FLAC__bool onEof(const FLAC__StreamDecoder*, void* self);

    FLAC__StreamDecoderWriteStatus write(const FLAC__Frame* frame, const FLAC__int32* const buffer[]);
    bool fail(std::string reason);
    bool init(std::string* why);

    FlacSource source_;
    size_t memoryOffset_ = 0;
    FLAC__StreamDecoder* decoder_ = nullptr;
    FlacStreamFacts facts_;
    bool haveStreamInfo_ = false;

    SampleBuffer* out_ = nullptr;
    unsigned containerBytes_ = 0;
    int64_t cursor_ = 0;
    int64_t end_ = -1;
    bool reachedEnd_ = false;
    const std::atomic<bool>* abandon_ = nullptr;
    std::string failure_;  // the first fault seen while frames were still wanted
};

}  // namespace orlina
