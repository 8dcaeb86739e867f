// The WAVE reader on hand-made files, one chunk layout or sample format a case (the header walk
// must find the sound whatever comes before it and never trust a size), and on the encoders'
// own files against libsndfile's decoding of them, sample for sample.
#include <sndfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/song_engine/song_sniffer.h"
#include "tests/fixtures/scratch_folder.h"
#include "tests/fixtures/song_formats.h"

namespace orlina::song_engine {
namespace {

// The casts keep the low byte of each shift, so the bytes come out little-endian whatever the
// host's order: 0x4000 gives 00 40. The braces build the string from a list of characters, which
// keeps zero bytes that a C string would end at.
std::string le16(unsigned v) { return {char(v), char(v >> 8)}; }
std::string le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
// The low half goes first, as in any little-endian number: 8 becomes 08 followed by seven zero
// bytes.
std::string le64(uint64_t v) { return le32(uint32_t(v)) + le32(uint32_t(v >> 32)); }

// The size field counts the body alone, without the 8 header bytes or the pad byte. A seven-byte
// body is thus written with size 7 but takes up 8 + 7 + 1 = 16 bytes. Passing false for `pad`
// makes the file of a writer that forgets the pad byte, so that the next chunk starts at an odd
// offset.
std::string chunk(const std::string& id, const std::string& body, bool pad = true) {
    std::string c = id + le32(uint32_t(body.size())) + body;
    if (pad && body.size() % 2) c += '\0';
    return c;
}

// Builds the plain 16-byte format body. Stereo 16 bit at 44100 Hz gives a block of 4 bytes and
// 176400 bytes a second. Bad values go in unchecked, since the cases for rate 0, no channels and
// 48 bit depend on that.
std::string fmt(unsigned tag, unsigned channels, unsigned rate, unsigned bits) {
    const unsigned block = channels * ((bits + 7) / 8);
    return chunk("fmt ", le16(tag) + le16(channels) + le32(rate) + le32(rate * block) + le16(block) + le16(bits));
}

// WAVE_FORMAT_EXTENSIBLE with the sub-format GUID of `tag` (or a foreign GUID when `foreign`).
std::string fmtExtensible(unsigned tag, unsigned channels, unsigned rate, unsigned bits, bool foreign = false) {
    const unsigned block = channels * bits / 8;
    // The explicit length of 14 is needed because the tail begins with zero bytes. The foreign
    // tail keeps the same length, so the chunk differs only in the GUID and not in its layout.
    const std::string guidTail = foreign ? std::string(14, '\x5a')
                                         : std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 14);
    // The 22 counts what follows it: 2 bytes of valid bits, 4 of speaker mask and 16 of GUID,
    // whose first two bytes hold `tag`. Mask 3 is front left and right, 4 is front centre.
    return chunk("fmt ", le16(0xfffe) + le16(channels) + le32(rate) + le32(rate * block) + le16(block) + le16(bits) +
                             le16(22) + le16(bits) + le32(channels == 2 ? 3 : 4) + le16(tag) + guidTail);
}

// The RIFF size includes the four bytes of "WAVE". A 24-byte format chunk and a 16-byte data chunk
// give 4 + 24 + 16 = 44.
std::string riff(const std::string& chunks) { return "RIFF" + le32(uint32_t(4 + chunks.size())) + "WAVE" + chunks; }

// Copies the float's own bytes, so the result matches the file's little-endian order on a
// little-endian host.
std::string float32(float f) {
    std::string s(4, '\0');
    std::memcpy(s.data(), &f, 4);
    return s;
}

std::string float64(double d) {
    std::string s(8, '\0');
    std::memcpy(s.data(), &d, 8);
    return s;
}

// Two refused cases guard the chunk walk itself. The size 0xfffffff7 read as a signed number is
// -9; with a pad byte and the 8-byte header the step could come to 0, and the walk would stay on
// that chunk for good. The size 0x7ffffff0 carries the walk past the end before any format is
// found. In the RF64 case, the 8 in ds64 is the sound's length: two stereo frames, with the list
// after it left out.
TEST(WaveDecoder, ChunkLayoutsAndSampleFormats) {
    testing::ScratchFolder folder;
    // Dividing by 32768 gives 0.5, -1, 0 and 32767/32768, all exact as floats, so the cases can
    // compare without a tolerance. The values differ, so swapped channels or bytes would show.
    const std::string pcm16 = le16(0x4000) + le16(0x8000) + le16(0) + le16(0x7fff);  // two stereo frames
    // Seven bytes is an odd size, so this chunk carries a pad byte that the walk has to step over
    // to find the format.
    const std::string unknown = chunk("junk", std::string(7, 'j'));
    struct Case {
        const char* name;
        std::string bytes;
        unsigned channels;                // 0: refused
        std::vector<float> samples = {};  // the whole sound
        // At -1 the count is worked out from `samples`. The cases with sizes that are missing or
        // too large set it instead: 16 bytes of sound at 4 bytes a frame are 4 frames.
        int64_t frames = -1;              // when the samples are not listed
    } cases[] = {
        {"16 bit", riff(fmt(1, 2, 44100, 16) + chunk("data", pcm16)), 2, {0.5f, -1.0f, 0.0f, 32767 / 32768.0f}},
        {"8 bit unsigned", riff(fmt(1, 1, 8000, 8) + chunk("data", std::string("\x80\xff\x00\x40", 4))), 1,
         {0.0f, 127 / 128.0f, -1.0f, -0.5f}},
        {"24 bit", riff(fmt(1, 1, 8000, 24) + chunk("data", std::string("\x00\x00\x40\x00\x00\xc0", 6))), 1,
         {0.5f, -0.5f}},
        {"32 bit", riff(fmt(1, 1, 8000, 32) + chunk("data", le32(0x40000000) + le32(0x80000000u))), 1,
         {0.5f, -1.0f}},
        {"float, out of range and NaN clamped",
         riff(fmt(3, 1, 8000, 32) + chunk("data", float32(0.25f) + float32(2.0f) + float32(NAN))), 1,
         {0.25f, 1.0f, 0.0f}},
        {"double", riff(fmt(3, 1, 8000, 64) + chunk("data", float64(-0.25) + float64(-3.0))), 1, {-0.25f, -1.0f}},
        {"extensible 24 bit",
         riff(fmtExtensible(1, 1, 48000, 24) + chunk("data", std::string("\x00\x00\x40\x00\x00\xc0", 6))), 1,
         {0.5f, -0.5f}},
        {"extensible float", riff(fmtExtensible(3, 1, 48000, 32) + chunk("data", float32(0.75f))), 1, {0.75f}},
        {"extensible of a foreign sub-format", riff(fmtExtensible(1, 1, 48000, 16, true) + chunk("data", pcm16)), 0},
        {"u-law", riff(fmt(7, 1, 8000, 8) + chunk("data", "abcd")), 0},
        {"odd chunk padded before the format", riff(unknown + fmt(1, 2, 44100, 16) + chunk("data", pcm16)), 2,
         {0.5f, -1.0f, 0.0f, 32767 / 32768.0f}},
        {"odd chunk left unpadded", riff(chunk("junk", "jjj", false) + fmt(1, 2, 44100, 16) + chunk("data", pcm16)), 2,
         {0.5f, -1.0f, 0.0f, 32767 / 32768.0f}},
        {"format after the sound", riff(chunk("data", pcm16) + fmt(1, 2, 44100, 16)), 2,
         {0.5f, -1.0f, 0.0f, 32767 / 32768.0f}},
        {"a list after the sound stays out of it",
         riff(fmt(1, 2, 44100, 16) + chunk("data", pcm16) + chunk("LIST", "INFOINAM" + le32(4) + "song")), 2,
         {0.5f, -1.0f, 0.0f, 32767 / 32768.0f}},
        {"a half frame at the end is left out", riff(fmt(1, 2, 44100, 16) + chunk("data", pcm16 + "\x01\x02")), 2,
         {0.5f, -1.0f, 0.0f, 32767 / 32768.0f}},
        {"data size never written runs to the end",
         riff(fmt(1, 2, 44100, 16) + "data" + le32(0) + pcm16 + pcm16), 2, {}, 4},
        {"data size 0xffffffff runs to the end",
         riff(fmt(1, 2, 44100, 16) + "data" + le32(0xffffffffu) + pcm16), 2, {}, 2},
        {"data longer than the file is cut to it", riff(fmt(1, 2, 44100, 16) + "data" + le32(1000000) + pcm16),
         2, {}, 2},
        {"RF64 takes the sound's size from ds64",
         "RF64" + le32(0xffffffffu) + "WAVE" + chunk("ds64", le64(100) + le64(8) + le64(2) + le32(0)) +
             fmt(1, 2, 44100, 16) + "data" + le32(0xffffffffu) + pcm16 + chunk("LIST", "INFOjunk"),
         2, {0.5f, -1.0f, 0.0f, 32767 / 32768.0f}},
        {"RF64 whose ds64 was never written runs to the end",
         "RF64" + le32(0xffffffffu) + "WAVE" + chunk("ds64", le64(0) + le64(0) + le64(0) + le32(0)) +
             fmt(1, 2, 44100, 16) + "data" + le32(0xffffffffu) + pcm16 + pcm16,
         2, {}, 4},
        {"a chunk past the end of the file before the format",
         riff("LIST" + le32(0x7ffffff0) + "INFO" + fmt(1, 2, 44100, 16) + chunk("data", pcm16)), 0},
        {"a chunk of a size read as negative",
         riff(fmt(1, 2, 44100, 16) + "LIST" + le32(0xfffffff7u) + "INFO" + chunk("data", pcm16)), 0},
        {"no sound", riff(fmt(1, 2, 44100, 16)), 0},
        {"empty sound", riff(fmt(1, 2, 44100, 16) + chunk("data", "")), 0},
        {"rate 0", riff(fmt(1, 2, 0, 16) + chunk("data", pcm16)), 0},
        {"nine channels", riff(fmt(1, 9, 8000, 8) + chunk("data", std::string(18, '\x80'))), 0},
        {"no channels", riff(fmt(1, 0, 8000, 8) + chunk("data", pcm16)), 0},
        {"48 bit", riff(fmt(1, 1, 8000, 48) + chunk("data", std::string(12, '\0'))), 0},
        {"a format chunk cut short", riff(chunk("fmt ", le16(1) + le16(2) + le32(44100)) + chunk("data", pcm16)), 0},
        {"AIFF is not WAVE", "FORM" + le32(4) + "AIFF", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.write("song.wav", c.bytes);
        auto decoder = openWaveDecoder(path);
        // A refused file must give no decoder at all. Going on to the next case here also keeps
        // the division by `channels` below from dividing by zero.
        if (c.channels == 0) {
            EXPECT_EQ(decoder, nullptr);
            continue;
        }
        ASSERT_NE(decoder, nullptr);
        EXPECT_EQ(decoder->format().channels, c.channels);
        const int64_t frames = c.frames >= 0 ? c.frames : int64_t(c.samples.size() / c.channels);
        EXPECT_EQ(decoder->frames(), frames);
        // Room for four frames more than the sound has, so that a reader running on into a
        // following chunk, or counting a half frame, returns too many and is caught.
        std::vector<float> got(size_t(frames + 4) * c.channels);
        EXPECT_EQ(decoder->read(got.data(), long(frames + 4)), frames);
        // At the end a read gives 0 frames, which is how a caller learns that the sound is over.
        EXPECT_EQ(decoder->read(got.data(), 1), 0);
        // Drops the four spare frames, which would otherwise make the comparison with the listed
        // samples fail on length.
        got.resize(size_t(frames) * c.channels);
        if (!c.samples.empty()) {
            EXPECT_EQ(got, c.samples);
        }
        // A seek is exact: the last frame again.
        ASSERT_TRUE(decoder->seek(frames - 1));
        // Works because each accepted case has at least one frame. The expected values come from
        // the first read, so this also covers cases that list no samples.
        std::vector<float> last(c.channels);
        EXPECT_EQ(decoder->read(last.data(), 1), 1);
        EXPECT_EQ(last, std::vector<float>(got.end() - c.channels, got.end()));
        // One past the end and one before the start are refused.
        EXPECT_FALSE(decoder->seek(frames + 1));
        EXPECT_FALSE(decoder->seek(-1));
    }
}

// The encoders' WAVE files (8, 24 bit, float, RF64) give the samples libsndfile gives for them.
TEST(WaveDecoder, DecodesAsLibsndfileDoes) {
    for (const char* name : {"wave-8bit-mono-22k", "wave-24bit-96k", "wave-float-48k", "wave-rf64"}) {
        SCOPED_TRACE(name);
        const std::string path = testing::songFormat(name).path;
        // libsndfile wants the format field zero when it opens a file for reading, hence the
        // braces.
        SF_INFO info{};
        SNDFILE* reference = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(reference, nullptr);
        std::vector<float> expected(size_t(info.frames) * unsigned(info.channels));
        // The readf call counts frames, not samples, so its count compares directly with
        // `info.frames`.
        EXPECT_EQ(sf_readf_float(reference, expected.data(), info.frames), info.frames);
        sf_close(reference);

        auto decoder = openWaveDecoder(path);
        ASSERT_NE(decoder, nullptr);
        EXPECT_EQ(decoder->format(), (SongFormat{unsigned(info.samplerate), unsigned(info.channels)}));
        ASSERT_EQ(decoder->frames(), info.frames);
        std::vector<float> got(expected.size());
        long total = 0;
        // Reading in pieces of 1000 frames checks that the decoder carries its position from one
        // call to the next. The offset is in samples, hence the multiplication by the channel
        // count.
        while (total < info.frames) {
            const long read = decoder->read(got.data() + size_t(total) * unsigned(info.channels), 1000);
            // An early 0 has to end the test here, or the loop would never reach its total.
            ASSERT_GT(read, 0);
            total += read;
        }
        for (size_t i = 0; i < got.size(); ++i) {
            // The tolerance allows for rounding in the conversion to float: it is about eight
            // steps of a 24-bit sample (1/8388608 each). Stopping at the first difference avoids
            // printing a whole song's samples.
            if (std::fabs(got[i] - expected[i]) > 1e-6f) FAIL() << "sample " << i << ": " << got[i] << " != " << expected[i];
        }
    }
}

}  // namespace
}  // namespace orlina::song_engine
