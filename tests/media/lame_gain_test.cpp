// The LAME tag's ReplayGain fields: hand-made first frames for each field and the ways a frame
// can fail to be one, and a real MP3 whose gain lame measured itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "media/lame_gain.h"
#include "tests/fixtures/replay_gain_songs.h"
#include "tests/fixtures/scratch_folder.h"

namespace orlina {
namespace {

using testing::GainTagKind;
using testing::ScratchFolder;

struct LameFrameFields {
    const char* header = "Xing";
    uint32_t flags = 0xF;        // frame count, byte count, seek table, quality
    const char* encoder = "LAME3.100";
    uint32_t peak = 0;           // 23 fractional bits
    uint16_t radio = 0, audiophile = 0;
    unsigned char mode = 0x00;   // channel mode bits of the frame header: 0xC0 is mono
    std::string before{};        // bytes in front of the frame
};

std::string be(uint32_t v, int bytes) {
    std::string s;
    for (int i = bytes - 1; i >= 0; --i) s += char((v >> (8 * i)) & 0xFF);
    return s;
}

// An MPEG-1 Layer III frame at 128 kb/s, 44.1 kHz, with the Xing header after its side info.
std::string frame(const LameFrameFields& f) {
    std::string bytes = f.before + std::string("\xFF\xFB\x90", 3) + char(f.mode);
    bytes += std::string(f.mode == 0xC0 ? 17 : 32, '\0');
    bytes += f.header + be(f.flags, 4);
    if (f.flags & 1) bytes += be(100, 4);
    if (f.flags & 2) bytes += be(100000, 4);
    if (f.flags & 4) bytes += std::string(100, '\x10');
    if (f.flags & 8) bytes += be(57, 4);
    bytes += std::string(f.encoder, 9) + "\x01\xAA" + be(f.peak, 4) + be(f.radio, 2) + be(f.audiophile, 2);
    bytes += std::string(417 - bytes.size() % 417, '\0');
    return bytes;
}

// Name (1 radio, 2 audiophile), originator 3 (set automatically), the sign and tenths of a dB.
uint16_t field(unsigned name, double db) {
    const unsigned tenths = unsigned(std::lround(std::fabs(db) * 10));
    return uint16_t(name << 13 | 3 << 10 | (db < 0 ? 1 << 9 : 0) | tenths);
}

ReplayGainTags of(const std::string& bytes) {
    return lameGainOf(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string id3v2(size_t size) {
    return std::string("ID3\x03\x00\x00", 6) + char((size >> 21) & 0x7F) + char((size >> 14) & 0x7F) +
           char((size >> 7) & 0x7F) + char(size & 0x7F) + std::string(size, '\0');
}

TEST(LameGain, FieldsOfTheLameTag) {
    struct Row {
        const char* what;
        LameFrameFields fields;
        ReplayGainTags expected;
    };
    const Row rows[] = {
        {"radio gain and peak", {.peak = 1 << 22, .radio = field(1, -8.3)}, {-8.3, {}, 0.5, {}}},
        {"both gains", {.radio = field(1, 2.5), .audiophile = field(2, -1.0)}, {2.5, -1.0, {}, {}}},
        {"an Info header (CBR)", {.header = "Info", .radio = field(1, -3.0)}, {-3.0, {}, {}, {}}},
        {"no seek table", {.flags = 0xB, .radio = field(1, -3.0)}, {-3.0, {}, {}, {}}},
        {"a mono frame", {.radio = field(1, -3.0), .mode = 0xC0}, {-3.0, {}, {}, {}}},
        {"after an ID3v2 tag", {.radio = field(1, -4.0), .before = id3v2(300)}, {-4.0, {}, {}, {}}},
        {"after zero padding", {.radio = field(1, -4.0), .before = std::string(40, '\0')}, {-4.0, {}, {}, {}}},
        {"libavcodec's tag", {.encoder = "Lavc59.37", .radio = field(1, -2.0)}, {-2.0, {}, {}, {}}},
        {"no gain set", {.peak = 1 << 22}, {}},
        {"a field without originator", {.radio = uint16_t(1 << 13 | 1 << 9 | 50)}, {}},
        {"fields swapped", {.radio = field(2, -1.0), .audiophile = field(1, -1.0)}, {}},
        {"another encoder", {.encoder = "GOGO3.13 ", .radio = field(1, -3.0)}, {}},
        {"no Xing header", {.header = "Abcd", .radio = field(1, -3.0)}, {}},
        {"a frame past the search", {.radio = field(1, -3.0), .before = std::string(LameSearchBytes + 10, '\0')}, {}},
    };
    for (const Row& row : rows) EXPECT_EQ(of(frame(row.fields)), row.expected) << row.what;
}

TEST(LameGain, CutShortAnywhereItGivesNothingOrTheWholeField) {
    const std::string whole = frame({.peak = 1 << 22, .radio = field(1, -8.3)});
    for (size_t size = 0; size < whole.size(); ++size) {
        const ReplayGainTags got = of(whole.substr(0, size));
        if (!got.empty()) {
            EXPECT_EQ(got, (ReplayGainTags{-8.3, {}, 0.5, {}})) << size << " bytes";
        }
    }
}

TEST(LameGain, AnMp3FromLameHoldsTheGainLameMeasured) {
    const double measured = testing::lameMeasuredGain();
    ASSERT_FALSE(std::isnan(measured)) << "lame printed no ReplayGain";
    ScratchFolder dir;
    const std::string song = makeGainSong(dir, "lame", GainTagKind::Id3v2, {{"TITLE_X", "a tag before the frame"}});
    ASSERT_FALSE(song.empty());
    const ReplayGainTags gains = readLameGain(song);
    ASSERT_TRUE(gains.trackGain);
    EXPECT_NEAR(*gains.trackGain, measured, 0.05);
    EXPECT_FALSE(gains.albumGain) << "lame measures no album";
    // The tone is at half of full scale; lame's decoder may overshoot it a little.
    ASSERT_TRUE(gains.trackPeak);
    EXPECT_NEAR(*gains.trackPeak, 0.5, 0.05);
    EXPECT_EQ(readLameGain(dir / "missing.mp3"), ReplayGainTags{});
    EXPECT_EQ(readLameGain(dir.path()), ReplayGainTags{});
}

}  // namespace
}  // namespace orlina
