// ReplayGain fields read from real songs tagged through TagLib in every tag kind the reader
// knows, names in any letter case, and the field texts taggers write or break.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/taglib/replay_gain_tags.h"
#include "tests/fixtures/replay_gain_songs.h"
#include "tests/fixtures/scratch_folder.h"

namespace orlina {
namespace {

using testing::GainTagKind;
using testing::ScratchFolder;
using testing::TagFields;

// The name becomes the last part of the test's name, where GoogleTest takes only letters, digits
// and underscores, and no two alike.
struct KindCase {
    const char* name;
    GainTagKind kind;
};

class EveryTagKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(EveryTagKind, ReadsAllFourFieldsInAnyLetterCase) {
    ScratchFolder dir;
    // The four names are spelt in upper, lower and mixed case, so a reader that matched one
    // spelling exactly would miss some of them.
    const std::string song = makeGainSong(dir, "tagged", GetParam().kind,
                                          {{"REPLAYGAIN_TRACK_GAIN", "-6.50 dB"},
                                           {"replaygain_album_gain", "+2.25 dB"},
                                           {"ReplayGain_Track_Peak", "0.501"},
                                           {"REPLAYGAIN_ALBUM_PEAK", "0.9"}});
    ASSERT_FALSE(song.empty());
    const ReplayGainTags gains = readReplayGainTags(song);
    // This has to be an assertion that ends the test: the lines below dereference the optionals,
    // which is undefined when one is empty.
    ASSERT_TRUE(gains.trackGain && gains.albumGain && gains.trackPeak && gains.albumPeak)
        << "a field went unread in " << song;
    EXPECT_DOUBLE_EQ(*gains.trackGain, -6.5);
    EXPECT_DOUBLE_EQ(*gains.albumGain, 2.25);
    EXPECT_DOUBLE_EQ(*gains.trackPeak, 0.501);
    EXPECT_DOUBLE_EQ(*gains.albumPeak, 0.9);
}

TEST_P(EveryTagKind, ASongWithoutFieldsHasNoGain) {
    ScratchFolder dir;
    // The song does carry a field, just not a gain, so the reader has to pass over a name it does
    // not know.
    const std::string song = makeGainSong(dir, "plain", GetParam().kind, {{"TITLE_X", "not a gain"}});
    ASSERT_FALSE(song.empty());
    EXPECT_EQ(readReplayGainTags(song), ReplayGainTags{});
}

INSTANTIATE_TEST_SUITE_P(replay_gain_tags_test, EveryTagKind,
                         ::testing::Values(KindCase{"id3v2", GainTagKind::Id3v2}, KindCase{"ape", GainTagKind::Ape},
                                           KindCase{"vorbis", GainTagKind::Vorbis}, KindCase{"opus", GainTagKind::Opus},
                                           KindCase{"ogg_flac", GainTagKind::OggFlac},
                                           KindCase{"flac", GainTagKind::Flac}, KindCase{"asf", GainTagKind::Asf}),
                         [](const auto& info) { return std::string(info.param.name); });

// A path that does not exist, 3000 bytes of noise under a song's extension, and a folder all give
// the same empty result.
TEST(ReplayGainTags, FilesThatAreNoSongsGiveNothing) {
    ScratchFolder dir;
    EXPECT_EQ(readReplayGainTags(dir / "missing.mp3"), ReplayGainTags{});
    EXPECT_EQ(readReplayGainTags(dir.write("noise.ogg", std::string(3000, '\x5a'))), ReplayGainTags{});
    EXPECT_EQ(readReplayGainTags(dir.path()), ReplayGainTags{});
}

TEST(ReplayGainTags, ABrokenFieldIsMissingAndTheOthersStay) {
    ScratchFolder dir;
    // "loud" holds no number, so the track gain stays empty, while the album gain beside it still
    // reads as -1.5.
    const std::string song = makeGainSong(dir, "broken", GainTagKind::Vorbis,
                                          {{"REPLAYGAIN_TRACK_GAIN", "loud"}, {"REPLAYGAIN_ALBUM_GAIN", "-1.5 dB"}});
    ASSERT_FALSE(song.empty());
    const ReplayGainTags gains = readReplayGainTags(song);
    EXPECT_FALSE(gains.trackGain);
    ASSERT_TRUE(gains.albumGain);
    EXPECT_DOUBLE_EQ(*gains.albumGain, -1.5);
}

TEST(ReplayGainTags, ValueTexts) {
    struct Row {
        const char* text;
        bool peak;
        // Empty means the text is refused, which is not the same as zero: a peak of "0" must give
        // 0.0.
        std::optional<double> expected;
    };
    // The whole text has to fit. "-6,50 dB" is refused rather than read as -6, and "-6.5 dBFS" for
    // its unit. A gain may leave out "dB" or write it in small letters; a peak may have no unit
    // and no negative value. "-99 dB" is well formed but out of range, and "1e400" is too large
    // for a double.
    const Row rows[] = {
        {"-6.50 dB", false, -6.5},  {"+3.2 dB", false, 3.2},   {"3.2dB", false, 3.2},    {" -0.01 db", false, -0.01},
        {"-7", false, -7.0},        {"", false, {}},           {"dB", false, {}},        {"-6,50 dB", false, {}},
        {"-6.5 dBFS", false, {}},   {"nan", false, {}},        {"inf dB", false, {}},    {"-99 dB", false, {}},
        {"0.988", true, 0.988},     {"1.5", true, 1.5},        {"0", true, 0.0},         {"-0.5", true, {}},
        {"0.9 dB", true, {}},       {"1e400", true, {}},       {"+0.5", true, 0.5},
    };
    // A failed row does not stop the loop, and the quoted text tells which row it was, even the
    // empty one.
    for (const Row& row : rows)
        EXPECT_EQ(parseReplayGainValue(row.text, row.peak), row.expected) << '"' << row.text << '"';
}

}  // namespace
}  // namespace orlina
