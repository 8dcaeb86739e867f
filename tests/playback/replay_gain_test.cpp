// Which gain plays: the modes, both fallbacks, Auto with and without shuffle, and clipping
// prevention by the matching peak.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "playback/replay_gain.h"

namespace orlina {
namespace {

using Mode = ReplayGainMode;

struct Case {
    const char* what;
    ReplayGainTags gains;
    Mode mode;
    // Changes the result in Auto only: with Both, Auto gives -650 when set and -325 when not,
    // while Album stays at -325.
    bool shuffle;
    bool preventClipping;
    // Rounding goes towards minus infinity, also below zero: -1.584 dB is -159, where truncation
    // would give -158.
    int expected;  // hundredths of a dB
};

// Values stand in the order track gain, album gain, track peak, album peak. The two gains differ,
// so a wrong choice shows in the result.
const ReplayGainTags Both{-6.5, -3.25, 0.5, 0.9};
const ReplayGainTags TrackOnly{-6.5, std::nullopt, 0.5, std::nullopt};
const ReplayGainTags AlbumOnly{std::nullopt, -3.25, std::nullopt, 0.9};
// The peaks are set so that a mix-up fails: limiting the track gain by 0.2 would leave 900 instead
// of 193, and limiting the album gain by 0.8 would give 193 instead of 400.
const ReplayGainTags Loud{+9, +4, 0.8, 0.2};

// Rows copy the tag sets above during initialization, which runs in order of definition, so those
// constants must stay ahead of this table.
const Case Cases[] = {
    {"off plays no gain", Both, Mode::Off, false, true, 0},
    {"no gains play none", ReplayGainTags{}, Mode::Album, false, true, 0},
    {"peaks without gains play none", ReplayGainTags{std::nullopt, std::nullopt, 0.5, 0.5}, Mode::Track, false, true, 0},
    {"track", Both, Mode::Track, false, true, -650},
    {"album", Both, Mode::Album, false, true, -325},
    {"album falls back to track", TrackOnly, Mode::Album, false, true, -650},
    {"track falls back to album", AlbumOnly, Mode::Track, false, true, -325},
    {"auto in order is album", Both, Mode::Auto, false, true, -325},
    {"auto with shuffle is track", Both, Mode::Auto, true, true, -650},
    {"auto with shuffle falls back to album", AlbumOnly, Mode::Auto, true, true, -325},
    {"shuffle leaves album mode alone", Both, Mode::Album, true, true, -325},
    // 0.8 allows 20*log10(1/0.8) = 1.938 dB, rounded down.
    {"track limited by the track peak", Loud, Mode::Track, false, true, 193},
    // 0.2 allows 13.98 dB, more than the +4 asked.
    {"album kept under its own peak", Loud, Mode::Album, false, true, 400},
    {"no limit without clipping prevention", Loud, Mode::Track, false, false, 900},
    {"fallback limited by the peak it has", ReplayGainTags{+9, std::nullopt, std::nullopt, 0.8}, Mode::Album, false,
     true, 193},
    {"a cut deep enough stays as it is", ReplayGainTags{-6, std::nullopt, 1.2, std::nullopt}, Mode::Track, false,
     true, -600},
    // A peak over full scale (20*log10(1.2) = 1.584 dB) turns a lift into a cut.
    {"a peak over full scale cuts", ReplayGainTags{+1, std::nullopt, 1.2, std::nullopt}, Mode::Track, false, true,
     -159},
    {"a zero peak limits nothing", ReplayGainTags{+3, std::nullopt, 0.0, std::nullopt}, Mode::Track, false, true, 300},
};

class ReplayGainChoice : public ::testing::TestWithParam<Case> {};

TEST_P(ReplayGainChoice, GivesTheGainOfTheRow) {
    const Case& c = GetParam();
    EXPECT_EQ(chooseReplayGain(c.gains, c.mode, c.shuffle, c.preventClipping), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(replay_gain_test, ReplayGainChoice, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name = info.param.what;
                             // GoogleTest accepts only letters, digits and underscores here. The
                             // cast matters because isalnum is undefined for negative char values.
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
}  // namespace orlina
