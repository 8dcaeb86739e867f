// How the chosen gain reaches the device: only a gain other than none is sent to a song just
// opened or a sound just loaded, no tag is read while ReplayGain is off, and a change of the
// options or of the shuffle reaches the song playing once, in the next pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/player_options.h"
#include "core/player_state.h"
#include "playback/replay_gain.h"
#include "tests/doubles/gain_tag_reader_double.h"
#include "tests/doubles/simple_doubles.h"

namespace orlina {
namespace {

using namespace orlina::testing;

// Runs the gain functions against doubles, so nothing is heard and no file is opened. The tag
// reader double supplies gains by path, the functions under test turn them into device commands or
// FLAC sound calls, and the tests compare those texts. Options and player state are global, so
// setup and teardown both put the options back to their defaults.
class ReplayGainFlow : public ::testing::Test {
protected:
    void SetUp() override {
        Platform p = platform();
        p.tags = &tags;
        installPlatform(p);
        options() = PlayerOptions{};
        song = std::filesystem::absolute("song.ogg").string();
        // Track gain -6 dB, album gain -2 dB, both peaks 0.5. The key is the absolute path
        // although the tests pass "song.ogg", so a lookup by the relative name would find no gain.
        tags.gains[song] = ReplayGainTags{-6.0, -2.0, 0.5, 0.5};
    }
    void TearDown() override { options() = PlayerOptions{}; }

    // Raises the revision along with the mode; the new gain goes out only when a test then calls
    // replayGainStep().
    void change(ReplayGainMode mode) {
        options().replayGain = mode;
        ++options().revision;
    }
    // Takes the commands out of the device double, so each call sees only those sent since the
    // last one. The sound double's calls pile up instead.
    std::vector<std::string> gainCommands() {
        std::vector<std::string> sent;
        for (const std::string& c : doubles.device.takeCommands())
            if (c.find(" gain ") != std::string::npos) sent.push_back(c);
        return sent;
    }

    TestPlatform doubles;
    GainTagReaderDouble tags;
    std::string song;
};

// The song does have gains, so the silence comes from the mode alone.
TEST_F(ReplayGainFlow, OffSendsNothingAndReadsNoTag) {
    applySongGain("song.ogg");
    applyFlacGain("song.ogg");
    replayGainStep();
    EXPECT_TRUE(gainCommands().empty());
    EXPECT_TRUE(doubles.sound.calls.empty());
    EXPECT_TRUE(tags.read.empty()) << "tags were read with ReplayGain off";
}

// Gains are sent in hundredths of a decibel: -6.0 becomes -600.
TEST_F(ReplayGainFlow, ASongOpenedGetsItsGainAndASongWithoutNone) {
    change(ReplayGainMode::Track);
    applySongGain("song.ogg");
    EXPECT_EQ(gainCommands(), std::vector<std::string>{"SetAudio MP3_1 gain to -600"});
    applySongGain("plain.ogg");
    EXPECT_TRUE(gainCommands().empty()) << "a song without gain was sent one";
    applyFlacGain("song.ogg");
    EXPECT_EQ(doubles.sound.calls, std::vector<std::string>{"gain 1 -600"});
}

// The first call sends nothing, yet it makes this the current song, which the later steps act on.
TEST_F(ReplayGainFlow, AChangeReachesTheSongPlayingOnce) {
    applySongGain("song.ogg");
    change(ReplayGainMode::Album);
    replayGainStep();
    EXPECT_EQ(gainCommands(), std::vector<std::string>{"SetAudio MP3_1 gain to -200"});
    replayGainStep();
    EXPECT_TRUE(gainCommands().empty()) << "sent again without a change";
    // Off is sent as none: the song had a gain.
    change(ReplayGainMode::Off);
    replayGainStep();
    EXPECT_EQ(gainCommands(), std::vector<std::string>{"SetAudio MP3_1 gain to 0"});
}

TEST_F(ReplayGainFlow, AutoFollowsTheShuffle) {
    change(ReplayGainMode::Auto);
    applySongGain("song.ogg");
    EXPECT_EQ(gainCommands(), std::vector<std::string>{"SetAudio MP3_1 gain to -200"});
    state().shuffleEnabled = true;
    // The revision has not moved since the song was opened; the shuffle alone must trigger the
    // resend.
    replayGainStep();
    EXPECT_EQ(gainCommands(), std::vector<std::string>{"SetAudio MP3_1 gain to -600"});
}

TEST_F(ReplayGainFlow, AFlacFollowOnSendsItsGainEvenWhenNone) {
    change(ReplayGainMode::Track);
    applyFlacGain("song.ogg");
    // No gains are stored for this path, so an explicit 0 must replace the -600 before it.
    followFlacGain("plain.ogg");
    EXPECT_EQ(doubles.sound.calls, (std::vector<std::string>{"gain 1 -600", "gain 1 0"}));
}

TEST_F(ReplayGainFlow, NextSongGainsCompareUnderTheOptionsNow) {
    // No album gain here: Track gives -600 for both songs, Album gives -600 against -200.
    tags.gains[std::filesystem::absolute("same.ogg").string()] = ReplayGainTags{-6.0, std::nullopt, {}, {}};
    applySongGain("song.ogg");
    EXPECT_EQ(songGain("same.ogg"), 0) << "a gain with ReplayGain off";
    change(ReplayGainMode::Track);
    EXPECT_EQ(songGain("same.ogg"), currentSongGain());
    change(ReplayGainMode::Album);
    EXPECT_NE(songGain("same.ogg"), currentSongGain()) << "album -2 against the fallback to track -6";
}

}  // namespace
}  // namespace orlina
