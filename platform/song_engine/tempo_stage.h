// The frames to play at a speed, made from a decoder's: untouched at normal speed (bit for bit,
// at no cost), through SoundTouch from a quarter of normal speed up (tempo changed, pitch kept),
// and silence below that, where the song's position still moves on at the speed.
//
// Reads the decoder from where it stands up to `end` (a source frame), on the thread that calls
// produce. sourceFrame() tells how far the decoder has been read.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/song_engine/song_decoder.h"

namespace soundtouch {
class SoundTouch;
}

namespace orlina::song_engine {

class TempoStage {
public:
    // factor: source frames a played frame, 0.01 .. 100.
    TempoStage(SongDecoder& decoder, int64_t startFrame, int64_t endFrame, double factor);
    ~TempoStage();
    TempoStage(const TempoStage&) = delete;
    TempoStage& operator=(const TempoStage&) = delete;

    // Fills `out` with up to `frames` frames to play; 0 once the end is reached and played out.
    long produce(float* out, long frames);
    // The source frame the decoder has been read to (where the sound ended, once produce gave 0).
    int64_t sourceFrame() const { return source_; }

    // Below this factor SoundTouch's sound falls apart: the song goes silent instead.
    static constexpr double SilentBelow = 0.25;

private:
    long readSource(float* out, long frames);
    long produceStretched(float* out, long frames);
    long produceSilence(float* out, long frames);

    SongDecoder& decoder_;
    const unsigned channels_;
    int64_t source_;
    const int64_t end_;
    const double factor_;
    bool sourceDone_ = false;
    std::unique_ptr<soundtouch::SoundTouch> stretch_;
    std::vector<float> scratch_;
    double silentSkip_ = 0;  // source frames owed to the silence, not yet read past
};

}  // namespace orlina::song_engine
