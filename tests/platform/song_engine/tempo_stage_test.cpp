// The tempo stage over a decoder that makes a known tone: bit for bit at normal speed, the pitch
// kept and the length changed by SoundTouch, silence below a quarter speed while the source is
// still read through, and a stretch's end respected at every speed.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/song_engine/tempo_stage.h"

namespace orlina::song_engine {
namespace {

// A stereo tone of `frames` frames at 44.1 kHz: the left channel a sine, the right its negative.
class ToneDecoder : public SongDecoder {
public:
    ToneDecoder(int64_t frames, double hz) : frames_(frames), hz_(hz) {}
    SongFormat format() const override { return {44100, 2}; }
    int64_t frames() const override { return frames_; }
    long read(float* out, long frames) override {
        long n = long(std::min<int64_t>(frames, frames_ - at_));
        for (long i = 0; i < n; ++i) {
            out[2 * i] = sample(at_ + i);
            out[2 * i + 1] = -out[2 * i];
        }
        at_ += n;
        return n;
    }
    bool seek(int64_t frame) override {
        if (frame < 0 || frame > frames_) return false;
        at_ = frame;
        return true;
    }
    const char* name() const override { return "tone"; }
    float sample(int64_t frame) const { return float(0.5 * std::sin(2 * M_PI * hz_ * double(frame) / 44100.0)); }

private:
    int64_t frames_, at_ = 0;
    double hz_;
};

std::vector<float> drain(TempoStage& stage) {
    std::vector<float> all, chunk(2 * 1000);
    for (long n; (n = stage.produce(chunk.data(), 1000)) > 0;) all.insert(all.end(), chunk.begin(), chunk.begin() + 2 * n);
    return all;
}

// The strongest of a few frequencies in the left channel, by a Goertzel filter on each.
double strength(const std::vector<float>& stereo, double hz) {
    const double coeff = 2 * std::cos(2 * M_PI * hz / 44100.0);
    double s1 = 0, s2 = 0;
    const size_t frames = stereo.size() / 2;
    for (size_t i = 0; i < frames; ++i) {
        const double s0 = stereo[2 * i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - coeff * s1 * s2)) / double(frames);
}

TEST(TempoStage, NormalSpeedGivesTheDecodersFramesBitForBitFromTheStartToTheEnd) {
    ToneDecoder decoder(44100, 440);
    ASSERT_TRUE(decoder.seek(1000));
    TempoStage stage(decoder, 1000, 30000, 1.0);
    const std::vector<float> out = drain(stage);
    ASSERT_EQ(out.size(), 2u * 29000);
    for (size_t i = 0; i < 29000; i += 997) {
        ASSERT_EQ(out[2 * i], decoder.sample(int64_t(1000 + i))) << i;
        ASSERT_EQ(out[2 * i + 1], -decoder.sample(int64_t(1000 + i))) << i;
    }
    EXPECT_EQ(stage.sourceFrame(), 30000);
}

TEST(TempoStage, OtherSpeedsKeepThePitchAndChangeTheLength) {
    for (double factor : {0.5, 1.5, 2.0}) {
        SCOPED_TRACE(factor);
        ToneDecoder decoder(88200, 440);
        TempoStage stage(decoder, 0, INT64_MAX, factor);
        const std::vector<float> out = drain(stage);
        EXPECT_NEAR(double(out.size()) / 2, 88200 / factor, 0.03 * 88200 / factor);
        EXPECT_EQ(stage.sourceFrame(), 88200);
        EXPECT_GT(strength(out, 440), 10 * strength(out, 440 * factor));
    }
}

TEST(TempoStage, BelowAQuarterSpeedIsSilentWhileTheSourceMovesOnAtTheSpeed) {
    ToneDecoder decoder(44100, 440);
    TempoStage stage(decoder, 0, 2000, 0.1);
    const std::vector<float> out = drain(stage);
    // 2000 source frames at a tenth of the speed: 20000 played frames, all of them silent.
    EXPECT_NEAR(double(out.size()) / 2, 20000, 1000);
    for (float sample : out) ASSERT_EQ(sample, 0.0f);
    EXPECT_EQ(stage.sourceFrame(), 2000);
}

}  // namespace
}  // namespace orlina::song_engine
