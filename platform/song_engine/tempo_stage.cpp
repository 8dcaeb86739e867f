/*
 * Plays a decoder's frames by one of three paths, chosen by the factor fixed at construction:
 * silence, a plain read, or a pull loop around SoundTouch. Each path reads through readSource,
 * which alone moves source_ and sets sourceDone_, so position and end agree on them.
 */
#include "platform/song_engine/tempo_stage.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cmath>

namespace orlina::song_engine {

TempoStage::TempoStage(SongDecoder& decoder, int64_t startFrame, int64_t endFrame, double factor)
    : decoder_(decoder), channels_(decoder.format().channels), source_(startFrame), end_(endFrame), factor_(factor) {
    if (factor_ != 1.0 && factor_ >= SilentBelow) {
        stretch_ = std::make_unique<soundtouch::SoundTouch>();
        stretch_->setSampleRate(decoder.format().rate);
        stretch_->setChannels(channels_);
        stretch_->setTempo(factor_);
    }
}

// Defined here because unique_ptr needs the complete SoundTouch type to delete it; the header only
// declares it.
TempoStage::~TempoStage() = default;

long TempoStage::readSource(float* out, long frames) {
    if (sourceDone_) return 0;
    const long wanted = long(std::min<int64_t>(frames, end_ - source_));
    long got = wanted > 0 ? decoder_.read(out, wanted) : 0;
    // A negative count becomes 0 and ends the source for good; the upper bound keeps source_ from
    // passing end_.
    got = std::clamp<long>(got, 0, std::max(wanted, 0L));
    if (got == 0) sourceDone_ = true;
    source_ += got;
    return got;
}

long TempoStage::produce(float* out, long frames) {
    // Must come first: a silent stage has no stretch_ either and would otherwise play at normal
    // speed.
    if (factor_ < SilentBelow) return produceSilence(out, frames);
    if (!stretch_) return readSource(out, frames);
    return produceStretched(out, frames);
}

long TempoStage::produceStretched(float* out, long frames) {
    for (;;) {
        const long made = long(stretch_->receiveSamples(out, unsigned(frames)));
        if (made > 0) return made;
        if (sourceDone_) return 0;
        scratch_.resize(size_t(frames) * channels_);
        const long got = readSource(scratch_.data(), frames);
        if (got > 0) {
            stretch_->putSamples(scratch_.data(), unsigned(got));
        } else {
            // The last input's sound still inside SoundTouch comes out now.
            stretch_->flush();
        }
        // If the flush released frames, the next round receives them.
        if (got == 0 && stretch_->numSamples() == 0) return 0;
    }
}

long TempoStage::produceSilence(float* out, long frames) {
    if (sourceDone_ || source_ >= end_) return 0;
    // The position moves on at the speed: the source frames passed over are read and let go.
    const double owed = silentSkip_ + factor_ * double(frames);
    // The fraction carries over: at factor 0.1, blocks of 1024 owe 102.4, 102.8, then 103.2
    // frames, skipping 102, 102, 103.
    long skip = long(std::floor(owed));
    silentSkip_ = owed - double(skip);
    scratch_.resize(size_t(std::max(skip, 1L)) * channels_);
    while (skip > 0 && !sourceDone_) skip -= readSource(scratch_.data(), skip);
    std::fill(out, out + size_t(frames) * channels_, 0.0f);
    return frames;
}

}  // namespace orlina::song_engine
