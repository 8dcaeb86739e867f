#include <functional>
#include <string>

#include "core/controls.h"
#include "platform/key_state.h"
#include "tests/app/app_fixture.h"

namespace orlina::testing {

namespace {

// The loop on a toolkit that can wait: it waits for an event only once two passes in a row have
// found nothing moving, and keeps the pace of its sleeps while anything moves.
class StillLoop : public PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        addSong("a.mp3", 60000);
        addSong("b.mp3", 60000);
    }
    // The waits and sleeps of `count` passes from here on.
    void measure(int count) {
        tk().canWait = true;
        tk().waits.clear();
        platform.clock.sleeps.clear();
        passes(count);
    }
};

TEST_F(StillLoop, WithNoSongTheLoopWaitsFromTheSecondStillPassOn) {
    start("");
    measure(4);
    EXPECT_EQ(platform.clock.sleeps, (std::vector<int64_t>{101})) << "the first still pass keeps its pace";
    EXPECT_EQ(tk().waits.size(), 3u);
    for (int timeout : tk().waits) EXPECT_GE(timeout, 10000) << "nothing is due: a long wait";
}

TEST_F(StillLoop, APausedSongWaitsAndPlayingOneKeepsThePace) {
    startWithSong("a.mp3");
    measure(5);
    EXPECT_TRUE(tk().waits.empty()) << "a playing song is looked at every 100 ms";
    EXPECT_EQ(platform.clock.sleeps, (std::vector<int64_t>(5, 101)));

    tk().queueControlEvent(PauseButton);
    measure(4);
    EXPECT_EQ(platform.device.aliases.at("mp3_1").mode, "paused");
    EXPECT_EQ(platform.clock.sleeps, (std::vector<int64_t>{1, 101})) << "the click's pass, then one still pass";
    EXPECT_EQ(tk().waits.size(), 2u);

    // An event ends the still time: Play's pass and those after it keep the pace again.
    tk().queueControlEvent(PlayButton);
    measure(3);
    EXPECT_EQ(platform.device.aliases.at("mp3_1").mode, "playing");
    EXPECT_TRUE(tk().waits.empty());
}

// Each of these keeps the loop polling although no song plays.
struct MovingCase {
    const char* what;
    std::function<void(TestPlatform&)> make;
};

class WhatMoves : public StillLoop, public ::testing::WithParamInterface<MovingCase> {};

TEST_P(WhatMoves, KeepsTheLoopPolling) {
    start("");
    GetParam().make(platform);
    measure(4);
    EXPECT_TRUE(tk().waits.empty());
    EXPECT_EQ(platform.clock.sleeps, (std::vector<int64_t>(4, 101)));
}

INSTANTIATE_TEST_SUITE_P(
    StillLoop, WhatMoves,
    ::testing::Values(MovingCase{"KeyHeld", [](TestPlatform& p) { p.keys.held.insert(VkVolumeUp); }},
                      MovingCase{"Centring", [](TestPlatform&) { state().centerEnabled = 1; }},
                      MovingCase{"FadeIn", [](TestPlatform&) { state().fadeInActive = true; }}),
    [](const ::testing::TestParamInfo<MovingCase>& info) { return std::string(info.param.what); });

TEST_F(StillLoop, AToolkitThatCannotWaitKeepsThePaceOfTheSleeps) {
    start("");
    measure(0);
    tk().canWait = false;
    passes(3);
    EXPECT_EQ(platform.clock.sleeps, (std::vector<int64_t>(3, 101)));
}

}  // namespace

}  // namespace orlina::testing
