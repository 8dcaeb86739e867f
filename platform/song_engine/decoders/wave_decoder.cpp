// WAVE (plain, WAVE_FORMAT_EXTENSIBLE, RF64, BW64) with integer PCM or float data, read
// directly: the samples are converted from the file's frames as they are read, and a seek is
// exact because every frame has the same size. Channels come in the file's order, which for
// WAVE is the order the engine uses. Compressed data is refused: libmpv plays it.
#include <cstring>
#include <vector>

#include "platform/song_engine/decoders/sample_layout.h"
#include "platform/song_engine/decoders/song_file.h"
#include "platform/song_engine/decoders/wave_header.h"
#include "platform/song_engine/song_sniffer.h"

namespace orlina::song_engine {

namespace {

int32_t signed24(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
}

int32_t signed32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// One sample to [-1, 1): integers by their full scale, floats as stored (clamped).
float sampleAt(const uint8_t* p, WaveLayout::Samples samples) {
    switch (samples) {
    case WaveLayout::Samples::Unsigned8: return float(int(p[0]) - 128) / 128.0f;
    case WaveLayout::Samples::Signed16: return float(int16_t(uint16_t(p[0] | p[1] << 8))) / 32768.0f;
    case WaveLayout::Samples::Signed24: return float(signed24(p)) / 8388608.0f;
    case WaveLayout::Samples::Signed32: return float(double(signed32(p)) / 2147483648.0);
    case WaveLayout::Samples::Float32: {
        float f;
        std::memcpy(&f, p, 4);  // little-endian, as the machines the player runs on
        return clampSample(f);
    }
    case WaveLayout::Samples::Float64: {
        double d;
        std::memcpy(&d, p, 8);
        return clampSample(float(d));
    }
    }
    return 0.0f;
}

class WaveDecoder final : public SongDecoder {
public:
    bool open(const std::string& path) {
        if (!file_.open(path)) return false;
        const auto layout = readWaveLayout(file_);
        if (!layout) return false;
        layout_ = *layout;
        return true;
    }

    SongFormat format() const override { return {layout_.rate, layout_.channels}; }
    int64_t frames() const override { return layout_.frames; }
    const char* name() const override { return "wave"; }

    long read(float* out, long frames) override {
        if (frames <= 0 || position_ >= layout_.frames) return 0;
        if (frames > layout_.frames - position_) frames = long(layout_.frames - position_);
        const size_t bytes = size_t(frames) * layout_.frameBytes;
        if (bytes_.size() < bytes) bytes_.resize(bytes);
        const long got = file_.readAt(layout_.dataOffset + position_ * layout_.frameBytes, bytes_.data(), long(bytes));
        // A file cut while it plays ends at its last whole frame.
        if (got <= 0) return 0;
        const long whole = got / long(layout_.frameBytes);
        const unsigned sampleBytes = layout_.frameBytes / layout_.channels;
        const long samples = whole * long(layout_.channels);
        for (long i = 0; i < samples; ++i) out[i] = sampleAt(bytes_.data() + size_t(i) * sampleBytes, layout_.samples);
        position_ += whole;
        return whole;
    }

    bool seek(int64_t frame) override {
        if (frame < 0 || frame > layout_.frames) return false;
        position_ = frame;
        return true;
    }

private:
    SongFile file_;
    WaveLayout layout_;
    int64_t position_ = 0;
    std::vector<uint8_t> bytes_;
};

}  // namespace

std::unique_ptr<SongDecoder> openWaveDecoder(const std::string& path) {
    auto decoder = std::make_unique<WaveDecoder>();
    if (!decoder->open(path)) return nullptr;
    return decoder;
}

}  // namespace orlina::song_engine
