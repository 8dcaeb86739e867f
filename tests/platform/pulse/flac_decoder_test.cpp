// The FLAC decoder against the WAV sources of its fixtures, bit for bit, and on damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/pulse/flac_decoder.h"
#include "tests/fixtures/audio_fixtures.h"

namespace orlina {
namespace {

using testing::Fixture;
using testing::ToneSpec;

// What the decoder must hold for a WAV source: 8-bit unsigned samples become int16 shifted up,
// every other width is the WAV's own little-endian bytes.
std::vector<uint8_t> expectedSamples(const std::vector<uint8_t>& wav, unsigned bits) {
    // Wider samples are compared as they stand; only 8-bit input doubles in size, although the
    // decoder still reports 8 bits for it.
    if (bits != 8) return wav;
    std::vector<uint8_t> out;
    out.reserve(wav.size() * 2);
    for (uint8_t u : wav) {
        // Unsigned 8-bit audio is centred on 128, so 128 becomes 0, 255 becomes 32512 (bytes 00
        // 7f) and 0 becomes -32768 (bytes 00 80). The low byte is therefore always zero.
        const int16_t s = int16_t((int(u) - 128) * 256);
        out.push_back(uint8_t(s & 0xff));
        // The cast to uint16_t makes the shift work on a non-negative value, so the sign bit lands
        // in the high byte as it is.
        out.push_back(uint8_t(uint16_t(s) >> 8));
    }
    return out;
}

// Index of the first differing byte, or -1.
long firstDifference(const uint8_t* got, const std::vector<uint8_t>& want) {
    // Reads want.size() bytes from got without a bound of its own, so the caller must have
    // compared the sizes first.
    for (size_t i = 0; i < want.size(); ++i)
        if (got[i] != want[i]) return long(i);
    return -1;
}

void expectMatchesWav(const DecodedAudio& audio, const ToneSpec& spec, const std::string& wav) {
    EXPECT_EQ(audio.rate, spec.rate);
    EXPECT_EQ(audio.channels, spec.channels);
    EXPECT_EQ(audio.bits, spec.bits);
    const std::vector<uint8_t> want = expectedSamples(testing::wavSamples(wav), spec.bits);
    ASSERT_FALSE(want.empty()) << "no samples in " << wav;
    // This has to be fatal: the byte comparison below would read past the decoded samples if they
    // were fewer than expected. A fatal failure leaves only this helper, and the calling test goes
    // on.
    ASSERT_EQ(audio.bytes(), want.size());
    EXPECT_EQ(audio.frames, int64_t(want.size() / audio.frameBytes()));
    EXPECT_EQ(firstDifference(audio.samples.data(), want), -1);
}

// Odd lengths put the middle of the stream inside a frame, where the two halves meet.
const ToneSpec kTones[] = {
    {"stereo16", 44100, 16, 2, 1.3, "sine 440 sine 660", ""},
    {"stereo24", 44100, 24, 2, 0.7, "sine 440 sine 1000", ""},
    {"mono8", 22050, 8, 1, 0.9, "sine 300", ""},
    {"mono16_48k", 48000, 16, 1, 1.1, "sine 1000", ""},
    {"six_channels", 48000, 16, 6, 0.8, "sine 200 sine 300 sine 400 sine 500 sine 600 sine 700", ""},
    {"ogg_stereo", 44100, 16, 2, 0.6, "sine 500", "--ogg"},
    {"variable_blocks", 32000, 16, 2, 1.0, "sine 440 whitenoise", "--blocksize=1152 -8"},
    {"long_stereo", 44100, 16, 2, 20.3, "sine 440 sine 550", ""},
};

// Sets the stream length, in frames, from which the decoder works in two halves. A small value
// forces the split on short fixtures and a huge one prevents it.
FlacDecodeOptions splitFrom(int64_t frames) {
    FlacDecodeOptions options;
    options.splitFrames = frames;
    return options;
}

class FlacDecodeTone : public ::testing::TestWithParam<ToneSpec> {};

TEST_P(FlacDecodeTone, MatchesTheWavBitForBitInOneAndTwoHalves) {
    const ToneSpec& spec = GetParam();
    const Fixture f = testing::makeTone(spec);
    ASSERT_FALSE(f.flac.empty());
    // A FLAC header can announce at most 2^36 - 1 frames, so a threshold of 2^40 is never reached
    // and the stream is decoded in one piece. Every tone has more than 2 frames, so that value
    // splits them all. The last round takes the decoder's default.
    for (int64_t split : {int64_t(1) << 40, int64_t(2), FlacDecodeOptions{}.splitFrames}) {
        SCOPED_TRACE("split from " + std::to_string(split) + " frames");
        DecodedAudio audio;
        std::string why;
        ASSERT_TRUE(decodeFlacFile(f.flac, audio, &why, splitFrom(split))) << why;
        expectMatchesWav(audio, spec, f.wav);
    }
    const std::vector<uint8_t> bytes = testing::readBytes(f.flac);
    DecodedAudio fromMemory;
    std::string why;
    ASSERT_TRUE(decodeFlacMemory(bytes.data(), bytes.size(), fromMemory, &why, splitFrom(2))) << why;
    expectMatchesWav(fromMemory, spec, f.wav);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FlacDecodeTone, ::testing::ValuesIn(kTones),
                         [](const auto& info) { return info.param.name; });

// STREAMINFO's 36-bit total sample count starts in the low nibble of byte 21 of a native file.
void setAnnouncedFrames(std::vector<uint8_t>& flac, uint64_t frames) {
    // The high nibble of this byte belongs to the sample width and must survive; only the top four
    // bits of the count go into the low nibble.
    flac[21] = uint8_t((flac[21] & 0xf0) | ((frames >> 32) & 0x0f));
    // The other 32 bits follow with the highest byte first. For 132300 frames, bytes 22 to 25
    // become 00 02 04 cc.
    for (int i = 0; i < 4; ++i) flac[22 + i] = uint8_t(frames >> (24 - 8 * i));
}

TEST(FlacDecode, AStreamOfUnannouncedLengthIsDecodedWhole) {
    const ToneSpec spec{"unannounced", 44100, 16, 2, 5.2, "sine 440 sine 880", ""};
    const Fixture f = testing::makeTone(spec);
    ASSERT_FALSE(f.flac.empty());
    std::vector<uint8_t> bytes = testing::readBytes(f.flac);
    // Zero stands for an unknown length in FLAC, so the decoder cannot tell from the header where
    // the middle is, even though the threshold of 2 asks for a split.
    setAnnouncedFrames(bytes, 0);
    const std::string path = testing::fixtureDir() + "/unannounced_total.flac";
    testing::writeBytes(path, bytes);
    DecodedAudio audio;
    std::string why;
    ASSERT_TRUE(decodeFlacFile(path, audio, &why, splitFrom(2))) << why;
    expectMatchesWav(audio, spec, f.wav);
}

TEST(FlacDecode, BytesAfterTheLastFrameAreIgnored) {
    const ToneSpec spec{"tagged", 44100, 16, 2, 0.5, "sine 440", ""};
    const Fixture f = testing::makeTone(spec);
    ASSERT_FALSE(f.flac.empty());
    std::vector<uint8_t> bytes = testing::readBytes(f.flac);
    // An ID3v1 tag is a block of 128 bytes at the end of a file that starts with TAG. The result
    // must still equal the WAV, without extra frames or an error.
    std::vector<uint8_t> id3v1(128, ' ');
    std::memcpy(id3v1.data(), "TAG", 3);
    bytes.insert(bytes.end(), id3v1.begin(), id3v1.end());
    const std::string path = testing::fixtureDir() + "/with_id3v1.flac";
    testing::writeBytes(path, bytes);
    DecodedAudio audio;
    std::string why;
    ASSERT_TRUE(decodeFlacFile(path, audio, &why)) << why;
    expectMatchesWav(audio, spec, f.wav);
}

TEST(FlacDecode, DigitalSilenceInTheLargestBlocksIsNotMistakenForALyingHeader) {
    ASSERT_TRUE(testing::requireTool("flac"));
    // A minute of zeros in 65535-frame blocks: the densest a real file gets.
    const std::string path = testing::fixtureDir() + "/silence.flac";
    // Four bytes make one 16-bit stereo frame, so the input is 10584000 bytes or 2646000 frames,
    // which fit in 41 blocks. The encoder needs --lax because blocks this long lie outside the
    // streamable subset. Silence packs into so few bytes that the announced length looks out of
    // proportion to the file size.
    ASSERT_EQ(testing::run("head -c " + std::to_string(60 * 44100 * 4) +
                           " /dev/zero | flac -s -f --lax --blocksize=65535 --no-padding --force-raw-format "
                           "--endian=little --sign=signed --channels=2 --bps=16 --sample-rate=44100 -o '" +
                           path + "' -"),
              0);
    DecodedAudio audio;
    std::string why;
    ASSERT_TRUE(decodeFlacFile(path, audio, &why)) << why;
    ASSERT_EQ(audio.frames, 60 * 44100);
    const uint8_t* bytes = audio.samples.data();
    EXPECT_TRUE(std::all_of(bytes, bytes + audio.bytes(), [](uint8_t b) { return b == 0; }));
}

// One way to damage a file. The name ends up both in the file written to disk and in the test
// name, so it must be unique and made of letters, digits and underscores.
struct BadFile {
    const char* name;
    // Turns the bytes of a good 2-second stereo file into the bad one.
    void (*spoil)(std::vector<uint8_t>&);
};

// The good file has 88200 frames, so announcing 44100 * 3 promises a third second that is not
// there, and 2^36 - 1 is the largest count the field can hold. STREAMINFO ends at byte 42, so a
// cut at 30 falls inside it. The zero rate clears bytes 18 and 19 and the high nibble of byte 20,
// which together are the 20 bits of the rate; the low nibble keeps the channel count.
const BadFile kBadFiles[] = {
    {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
    {"text", [](std::vector<uint8_t>& b) { b.assign({'h', 'e', 'l', 'l', 'o', '\n'}); }},
    {"magic_only", [](std::vector<uint8_t>& b) { b.resize(4); }},
    {"cut_in_streaminfo", [](std::vector<uint8_t>& b) { b.resize(30); }},
    {"cut_in_first_half", [](std::vector<uint8_t>& b) { b.resize(b.size() / 3); }},
    {"cut_in_second_half", [](std::vector<uint8_t>& b) { b.resize(b.size() * 3 / 4); }},
    {"cut_one_byte_short", [](std::vector<uint8_t>& b) { b.pop_back(); }},
    {"garbled_first_half", [](std::vector<uint8_t>& b) { for (size_t i = b.size() / 4; i < b.size() / 4 + 64; ++i) b[i] ^= 0x5a; }},
    {"garbled_second_half", [](std::vector<uint8_t>& b) { for (size_t i = b.size() * 3 / 4; i < b.size() * 3 / 4 + 64; ++i) b[i] ^= 0xa5; }},
    {"announces_more_frames", [](std::vector<uint8_t>& b) { setAnnouncedFrames(b, 44100 * 3); }},
    {"announces_huge_length", [](std::vector<uint8_t>& b) { setAnnouncedFrames(b, (uint64_t(1) << 36) - 1); }},
    {"riff_wave", [](std::vector<uint8_t>& b) { std::memcpy(b.data(), "RIFF", 4); }},
    {"streaminfo_zero_rate", [](std::vector<uint8_t>& b) { b[18] = 0; b[19] = 0; b[20] &= 0x0f; }},
};

class FlacDecodeBadFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(FlacDecodeBadFile, FailsAndLeavesTheTargetUntouched) {
    // Made once and shared by all the cases in the process; each case spoils its own copy of the
    // bytes and writes it under its own name.
    static const Fixture good = testing::makeTone({"good_for_spoiling", 44100, 16, 2, 2.0, "sine 440 whitenoise", ""});
    ASSERT_FALSE(good.flac.empty());
    std::vector<uint8_t> bytes = testing::readBytes(good.flac);
    GetParam().spoil(bytes);
    const std::string path = testing::fixtureDir() + "/bad_" + GetParam().name + ".flac";
    testing::writeBytes(path, bytes);

    for (int64_t split : {int64_t(2), int64_t(1) << 40}) {
        DecodedAudio target;
        // Marker values no decode of this file would produce. If they are still there after the
        // failure, and the samples are still null, nothing was written to the target on the way,
        // not even by a half that decoded well.
        target.rate = 1234;
        target.frames = 7;
        std::string why;
        EXPECT_FALSE(decodeFlacFile(path, target, &why, splitFrom(split))) << "split from " << split;
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(target.rate, 1234u);
        EXPECT_EQ(target.frames, 7);
        EXPECT_EQ(target.samples.data(), nullptr);
        // The same bytes must fail from memory as well; for the empty case this passes a length of
        // zero.
        EXPECT_FALSE(decodeFlacMemory(bytes.data(), bytes.size(), target, &why, splitFrom(split)));
        EXPECT_EQ(target.frames, 7);
    }
}

INSTANTIATE_TEST_SUITE_P(Spoiled, FlacDecodeBadFile, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// A caller that reads the header first turns a file down before any sample is decoded, and one
// that gives up makes the decode fail; either way the target is left as it was.
TEST(FlacDecode, AFileTurnedDownOnItsHeaderOrAbandonedFails) {
    const Fixture f = testing::makeTone({"wide96", 96000, 24, 2, 1.2, "sine 440", ""});
    ASSERT_FALSE(f.flac.empty());
    for (int64_t split : {int64_t(2), int64_t(1) << 40}) {
        SCOPED_TRACE("split from " + std::to_string(split) + " frames");
        FlacDecodeOptions options = splitFrom(split);
        FlacStreamFacts told;
        // The callback sees the header facts before any samples exist. Returning false ends the
        // decode, and the text it leaves in why must reach the caller unchanged.
        options.accept = [&](const FlacStreamFacts& facts, std::string* why) {
            told = facts;
            *why = "another format";
            return false;
        };
        DecodedAudio target;
        target.frames = 7;
        std::string why;
        EXPECT_FALSE(decodeFlacFile(f.flac, target, &why, options));
        EXPECT_EQ(why, "another format");
        EXPECT_EQ(told.rate, 96000u);
        EXPECT_EQ(told.channels, 2u);
        EXPECT_EQ(told.bits, 24u);
        // 1.2 seconds at 96000 frames per second.
        EXPECT_EQ(told.totalFrames, 115200u);
        EXPECT_EQ(target.frames, 7);

        // Already set when the decode starts, so the outcome does not depend on timing. The
        // options hold only a pointer to the flag, which must therefore outlive the call.
        std::atomic<bool> abandon{true};
        // Without this the callback would go on refusing the file and hide whether the flag has
        // any effect.
        options.accept = nullptr;
        options.abandon = &abandon;
        EXPECT_FALSE(decodeFlacFile(f.flac, target, &why, options));
        EXPECT_EQ(target.frames, 7);
        abandon = false;
        // With the flag cleared, the same options and the same target succeed, so the earlier
        // failures came from the refusal and the flag and left nothing behind that blocks a later
        // decode.
        EXPECT_TRUE(decodeFlacFile(f.flac, target, &why, options)) << why;
        EXPECT_EQ(target.frames, 115200);
    }
}

TEST(FlacDecode, AMissingFileFails) {
    DecodedAudio audio;
    std::string why;
    EXPECT_FALSE(decodeFlacFile(testing::fixtureDir() + "/no_such_file.flac", audio, &why));
    EXPECT_NE(why.find("cannot open"), std::string::npos) << why;
    // A null pointer with a length of zero has to come back as an ordinary failure.
    EXPECT_FALSE(decodeFlacMemory(nullptr, 0, audio, &why));
}

}  // namespace
}  // namespace orlina
