// One PulseAudio playback stream feeding a decoded sound from a given frame to its end, at the
// sound's own rate, format and channel count, and then any sounds of the same format that follow
// it, without a gap. Every call, construction and destruction included, needs the connection's
// mainloop lock.
#pragma once

#include <pulse/context.h>
#include <pulse/stream.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/pulse/flac_decoder.h"

namespace orlina {

class PulseSoundOutput {
public:
    // Null when the server refuses a stream of this kind. `audio` must outlive the output. An
    // empty sink name is the server's default sink.
    static std::unique_ptr<PulseSoundOutput> start(pa_context* context, const std::string& sink,
                                                   const DecodedAudio& audio, int64_t firstFrame, bool corked,
                                                   int volume, double gain);
    ~PulseSoundOutput();
    PulseSoundOutput(const PulseSoundOutput&) = delete;
    PulseSoundOutput& operator=(const PulseSoundOutput&) = delete;

    // Only when corkable: the server refuses a cork for a stream it is still setting up, and a
    // stream started corked keeps a clock that ran while it was silent. Such a stream is
    // replaced by a new one instead.
    void setCorked(bool corked);
    bool corkable() const;
    // Plays `next` (which must outlive the output, or be taken back) right after the last sound
    // given so far; false when its format differs or the stream is already playing out its end.
    bool follow(const DecodedAudio& next);
    // Takes back the last sound given to follow, unless its writing has begun.
    bool unfollow();
    // The last sound given is being written: every sound before it is never read again.
    bool writingLast() const { return source_ + 1 >= sources_.size(); }
    // 0..100 on PulseAudio's own scale, which is cubic in amplitude like mpv's (50 is 1/8), and
    // the sound's ReplayGain as a factor on the amplitude (1: none).
    void setVolume(int volume, double gain);
    // Microseconds of the sound heard so far, as the server's clock tells it.
    int64_t playedMicroseconds();
    // The stream died (the server went away); it plays nothing more.
    bool failed() const { return failed_; }

private:
    PulseSoundOutput(pa_context* context, const DecodedAudio& audio, int64_t firstFrame, bool corked, int volume,
                     double gain);
    static void onWrite(pa_stream* s, size_t bytes, void* self);
    static void onState(pa_stream* s, void* self);
    static void onDrained(pa_stream* s, int success, void* self);
    void applyVolume();

    pa_context* context_;
    pa_stream* stream_ = nullptr;
    // Written one after the other; a sound before the one being written is never read again.
    std::vector<const DecodedAudio*> sources_;
    size_t source_ = 0;      // the sound being written
    size_t firstByte_;       // where the first sound starts
    size_t nextByte_;        // in the sound being written
    uint64_t totalFrames_;   // from the first frame to the end of the last sound
    const unsigned rate_, channels_;
    pa_operation* drain_ = nullptr;
    int volume_;
    double gain_;
    int64_t lastPlayed_ = 0;
    const bool startedCorked_;
    bool failed_ = false;
    bool drained_ = false;
};

}  // namespace orlina
