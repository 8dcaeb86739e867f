// The song engine's decoders and their sniffing against real files: the device songs' tone in
// every format (made by the encoders themselves), damaged and foreign files, and channel order.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/song_engine/song_sniffer.h"
#include "tests/fixtures/audio_fixtures.h"
#include "tests/fixtures/device_songs.h"
#include "tests/fixtures/scratch_folder.h"
#include "tests/fixtures/song_formats.h"

namespace orlina::song_engine {
namespace {

using testing::ChangeMs;
using testing::HighHz;
using testing::LowHz;
using testing::SongMs;

std::vector<float> readToEnd(SongDecoder& decoder) {
    const unsigned channels = decoder.format().channels;
    std::vector<float> all, block(4096 * channels);
    // A bound far past any fixture's length: a decoder that never ends fails instead of hanging.
    for (int reads = 0; reads < 100000; ++reads) {
        const long got = decoder.read(block.data(), 4096);
        EXPECT_GE(got, 0);
        if (got <= 0) break;
        all.insert(all.end(), block.begin(), block.begin() + got * channels);
    }
    return all;
}

// Strength of one frequency in one channel of interleaved float frames.
double goertzel(const std::vector<float>& samples, unsigned channels, unsigned channel, size_t firstFrame,
                size_t frames, double hz, unsigned rate) {
    const double coeff = 2 * std::cos(2 * M_PI * hz / rate);
    double s1 = 0, s2 = 0;
    for (size_t i = firstFrame; i < firstFrame + frames && (i + 1) * channels <= samples.size(); ++i) {
        const double s0 = samples[i * channels + channel] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - coeff * s1 * s2)) / double(frames);
}

// Which of the two tones the 50 ms of the left channel from `ms` on hold: 'L', 'H' or '?'.
char toneAt(const std::vector<float>& samples, const SongFormat& format, int64_t ms) {
    const size_t first = size_t(ms * format.rate / 1000), frames = format.rate / 20;
    const double low = goertzel(samples, format.channels, 0, first, frames, LowHz, format.rate);
    const double high = goertzel(samples, format.channels, 0, first, frames, HighHz, format.rate);
    if (low > 0.15 && low > 5 * high) return 'L';
    if (high > 0.15 && high > 5 * low) return 'H';
    return '?';
}

std::string decoderNameFor(const std::string& fixture) {
    for (const char* name : {"mp3", "vorbis", "opus", "ogg-flac"}) {
        if (fixture.rfind(name, 0) == 0) return name;
    }
    return "wave";  // WAVE, RF64, AIFF, AIFF-C
}

TEST(SongDecoders, EveryNativeFormatDecodesTheToneAndSeeksExactly) {
    ASSERT_FALSE(testing::songFormats().empty());
    for (const auto& fixture : testing::songFormats()) {
        if (!fixture.native) continue;
        SCOPED_TRACE(fixture.name);
        ASSERT_TRUE(songEngineTakes(fixture.path));
        auto decoder = openSongDecoder(fixture.path);
        ASSERT_NE(decoder, nullptr);
        const std::string name = decoderNameFor(fixture.name);
        EXPECT_EQ(decoder->name(), name);
        const SongFormat format = decoder->format();
        EXPECT_EQ(format, (SongFormat{fixture.rate, fixture.channels}));

        const int64_t frames = decoder->frames();
        const int64_t framesMs = frames * 1000 / format.rate;
        if (fixture.exactLength) {
            EXPECT_NEAR(framesMs, SongMs, 3);
            // An MP3 with an Info frame reports its frame count, the encoder's delay and padding
            // included: at most two frames (52 ms) more than the sound.
            if (name == "mp3") {
                EXPECT_GE(decoder->lengthMs(), SongMs);
                EXPECT_LE(decoder->lengthMs(), SongMs + 60);
            } else {
                EXPECT_NEAR(decoder->lengthMs(), SongMs, 3);
            }
        } else {
            EXPECT_NEAR(framesMs, SongMs, SongMs / 10);
            EXPECT_NEAR(decoder->lengthMs(), SongMs, SongMs / 10);
        }

        const std::vector<float> whole = readToEnd(*decoder);
        const int64_t decoded = int64_t(whole.size() / format.channels);
        if (fixture.exactLength) {
            EXPECT_EQ(decoded, frames);
        } else {
            // Without the LAME tag the encoder's delay and padding stay in: up to two frames.
            EXPECT_GE(decoded * 1000 / format.rate, SongMs);
            EXPECT_LE(decoded * 1000 / format.rate, SongMs + 60);
        }
        const auto [low, high] = std::minmax_element(whole.begin(), whole.end());
        EXPECT_GE(*low, -0.6f);
        EXPECT_LE(*high, 0.6f);
        EXPECT_GE(*high, 0.4f);  // the tone is at half of full scale
        EXPECT_EQ(toneAt(whole, format, 1000), 'L');
        EXPECT_EQ(toneAt(whole, format, 1900), 'L');
        EXPECT_EQ(toneAt(whole, format, 2100), 'H');
        EXPECT_EQ(toneAt(whole, format, 3500), 'H');

        // After a seek the samples are those a full decode has at that frame.
        const int64_t at = 1800 * int64_t(format.rate) / 1000;
        ASSERT_TRUE(decoder->seek(at));
        const std::vector<float> rest = readToEnd(*decoder);
        EXPECT_EQ(int64_t(rest.size() / format.channels), decoded - at);
        double worst = 0, squares = 0;
        const size_t compared = std::min(rest.size(), size_t(format.rate / 10) * format.channels);
        for (size_t i = 0; i < compared; ++i) {
            const double error = std::fabs(rest[i] - whole[size_t(at) * format.channels + i]);
            worst = std::max(worst, error);
            squares += error * error;
        }
        if (name == "opus") {
            // Opus decodes a pre-roll before the target; its state there differs a little from
            // a decode from the start.
            EXPECT_LT(std::sqrt(squares / double(compared)), 0.03);
        } else {
            EXPECT_EQ(worst, 0.0);
        }
        EXPECT_EQ(toneAt(rest, format, 0), 'L');
        EXPECT_EQ(toneAt(rest, format, 400), 'H');

        // The end is a valid place (where the file tells it); back at 0 the song starts again.
        if (fixture.exactLength) {
            ASSERT_TRUE(decoder->seek(decoded));
            float frame[8];
            EXPECT_EQ(decoder->read(frame, 1), 0);
        }
        ASSERT_TRUE(decoder->seek(0));
        std::vector<float> start(size_t(format.rate / 10) * format.channels);
        ASSERT_EQ(decoder->read(start.data(), format.rate / 10), long(format.rate / 10));
        EXPECT_TRUE(std::equal(start.begin(), start.end(), whole.begin()));
    }
}

TEST(SongDecoders, FormatsLeftToLibmpvAreRefused) {
    ASSERT_FALSE(testing::songFormats().empty());
    for (const auto& fixture : testing::songFormats()) {
        if (fixture.native) continue;
        SCOPED_TRACE(fixture.name);
        EXPECT_EQ(openSongDecoder(fixture.path), nullptr);
        EXPECT_FALSE(songEngineTakes(fixture.path));
    }
}

// An ID3v2 tag of 2000 bytes (its size in the tag's 7-bit bytes) as taggers put before MP3
// frames. Its body holds what looks like five frames of another kind (22050 Hz mono, 208 bytes
// each), as an embedded picture may: only skipping the tag finds the real first frame.
std::string id3v2Tag() {
    std::string body(1990, '\0');
    for (size_t at = 0; at < 5 * 208; at += 208) body.replace(at, 4, "\xff\xf3\x80\xc0");
    return std::string("ID3\x04\x00\x00", 6) + std::string("\x00\x00\x0f\x46", 4) + body;
}

// The content picks the decoder, whatever the file is called.
TEST(SongDecoders, ContentDecidesNotTheEnding) {
    testing::ScratchFolder folder;
    struct Case {
        const char* fixture;
        const char* renamed;
        const char* decoder;
        std::string before = "";  // bytes put before the fixture's own
    } cases[] = {
        {"mp3-vbr-lame", "tagged.mp3", "mp3", id3v2Tag()},
        {"vorbis", "vorbis.opus", "vorbis"},
        {"opus", "opus.ogg", "opus"},
        {"ogg-flac", "ogg-flac.ogg", "ogg-flac"},
        {"vorbis", "vorbis-named.mp3", "vorbis"},
        {"wave-24bit-96k", "wave.mp3", "wave"},
        {"mp3-cbr-lame", "mp3.wav", "mp3"},
        {"aiff", "aiff.ogg", "wave"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.renamed);
        const std::string path = folder / c.renamed;
        auto bytes = testing::readBytes(testing::songFormat(c.fixture).path);
        bytes.insert(bytes.begin(), c.before.begin(), c.before.end());
        testing::writeBytes(path, bytes);
        auto decoder = openSongDecoder(path);
        ASSERT_NE(decoder, nullptr);
        EXPECT_EQ(decoder->name(), std::string(c.decoder));
        EXPECT_EQ(decoder->lengthMs(), openSongDecoder(testing::songFormat(c.fixture).path)->lengthMs());
    }
}

// `bytes` random bytes after `start`.
std::string noise(const std::string& start, size_t bytes, unsigned seed) {
    std::mt19937 random(seed);
    std::string text = start;
    text.resize(start.size() + bytes);
    for (size_t i = start.size(); i < text.size(); ++i) text[i] = char(random());
    return text;
}

std::string firstHalf(const std::string& path) {
    const auto bytes = testing::readBytes(path);
    return std::string(bytes.begin(), bytes.begin() + long(bytes.size() / 2));
}

// Nothing foreign or damaged crashes or hangs. A file cut at half plays as far as its last whole
// frame or page (at most its first 2 s) and ends, or is refused.
// A WAVE file of 1 s of silence whose LIST chunk holds a chunk 0xfffffff7 bytes long.
std::string listPointingBack() {
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    const std::string fmt = std::string("fmt ") + le32(16) + std::string("\x01\x00\x02\x00", 4) + le32(8000) +
                            le32(32000) + std::string("\x04\x00\x10\x00", 4);
    const std::string list = std::string("LIST") + le32(26) + "INFO" + "IS64" + le32(0xfffffff7u) + std::string(14, 'x');
    const std::string data = std::string("data") + le32(32000) + std::string(32000, '\0');
    const std::string body = "WAVE" + fmt + list + data;
    return "RIFF" + le32(uint32_t(body.size())) + body;
}

TEST(SongDecoders, BadFilesAreRefusedOrPlayAsFarAsValid) {
    testing::ScratchFolder folder;
    ASSERT_FALSE(testing::songFormats().empty());
    const std::string nineChannels = folder / "nine.wav";
    ASSERT_EQ(testing::run("sox -V1 -n -r 8000 -c 9 -b 16 '" + nineChannels + "' synth 0.5 sine 440"), 0);
    const std::string fifo = folder / "fifo.mp3";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string name;
        std::string path;
        bool mayPlayHalf;
    } cases[] = {
        {"empty", folder.write("empty.mp3", ""), false},
        {"text", folder.write("text.mp3", std::string(2000, 'a') + "\nnot a song at all\n"), false},
        {"noise mp3", folder.write("noise.mp3", noise("", 100000, 1)), false},
        {"noise wav", folder.write("noise.wav", noise("RIFF", 100000, 2)), false},
        {"noise ogg", folder.write("noise.ogg", noise("OggS", 100000, 3)), false},
        {"folder", folder.makeFolder("x.mp3"), false},
        {"missing", folder / "missing.mp3", false},
        {"fifo", fifo, false},
        {"nine channels", nineChannels, false},
        // A list holding a chunk larger than the list: a parser that trusts it goes round for ever
        // (the fuzz seed rf64-list-chunk-pointing-back-into-itself); only the tags are damaged,
        // so the sound plays.
        {"list pointing back", folder.write("loop.wav", listPointingBack()), true},
        {"half mp3", folder.write("half.mp3", firstHalf(testing::songFormat("mp3-vbr-lame").path)), true},
        {"half wave", folder.write("half.wav", firstHalf(testing::songFormat("wave-24bit-96k").path)), true},
        {"half rf64", folder.write("half-rf64.wav", firstHalf(testing::songFormat("wave-rf64").path)), true},
        {"half vorbis", folder.write("half.ogg", firstHalf(testing::songFormat("vorbis").path)), true},
        {"half opus", folder.write("half.opus", firstHalf(testing::songFormat("opus").path)), true},
        {"half ogg flac", folder.write("half.oga", firstHalf(testing::songFormat("ogg-flac").path)), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto decoder = openSongDecoder(c.path);
        EXPECT_EQ(songEngineTakes(c.path), decoder != nullptr);
        if (!c.mayPlayHalf) {
            EXPECT_EQ(decoder, nullptr);
            continue;
        }
        if (!decoder) continue;
        const auto samples = readToEnd(*decoder);
        const int64_t ms = int64_t(samples.size() / decoder->format().channels) * 1000 / decoder->format().rate;
        EXPECT_GT(ms, 500);
        EXPECT_LT(ms, 2500);
    }
}

// Vorbis and Opus store 5.1 as FL C FR BL BR LFE; the decoders hand it out as FL FR C LFE BL BR.
// Each channel of the source holds its own tone, so a channel out of place shows.
TEST(SongDecoders, SixChannelsComeInWaveOrder) {
    testing::ScratchFolder folder;
    const double tones[6] = {300, 500, 700, 100, 900, 1100};  // WAVE order; the LFE one low
    std::string merge = "sox -V1 -M";
    for (int c = 0; c < 6; ++c) {
        const std::string mono = folder / std::string("c").append(std::to_string(c)).append(".wav");
        ASSERT_EQ(testing::run("sox -V1 -n -r 48000 -b 16 '" + mono + "' synth 1 sine " +
                               std::to_string(int(tones[c])) + " vol 0.5"),
                  0);
        merge += " '" + mono + "'";
    }
    const std::string wav = folder / "six.wav";
    ASSERT_EQ(testing::run(merge + " '" + wav + "'"), 0);
    struct Case {
        const char* file;
        const char* codec;
        const char* decoder;
    } cases[] = {
        {"six.ogg", "libvorbis -q:a 6", "vorbis"},
        {"six.opus", "libopus -b:a 384k", "opus"},
        {"six.oga", "flac -f ogg", "ogg-flac"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = folder / c.file;
        ASSERT_EQ(testing::run("ffmpeg -v error -y -i '" + wav + "' -channel_layout 5.1 -c:a " +
                               std::string(c.codec) + " '" + path + "'"),
                  0);
        auto decoder = openSongDecoder(path);
        ASSERT_NE(decoder, nullptr);
        EXPECT_EQ(decoder->name(), std::string(c.decoder));
        ASSERT_EQ(decoder->format().channels, 6u);
        const auto samples = readToEnd(*decoder);
        const unsigned rate = decoder->format().rate;
        for (unsigned channel = 0; channel < 6; ++channel) {
            SCOPED_TRACE(channel);
            const auto strength = [&](double hz) { return goertzel(samples, 6, channel, rate / 2, rate / 5, hz, rate); };
            for (unsigned other = 0; other < 6; ++other) {
                if (other == channel) continue;
                EXPECT_GT(strength(tones[channel]), 5 * strength(tones[other]));
            }
        }
    }
}

}  // namespace
}  // namespace orlina::song_engine
