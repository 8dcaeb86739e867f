#include <gtest/gtest.h>

#include <thread>

#include "core/player_state.h"

namespace orlina {

TEST(PlayerState, StartValues) {
    resetPlayerState();
    const PlayerState& s = state();
    EXPECT_EQ(s.currentIndex, 1);
    EXPECT_EQ(s.stepSeconds, 1);
    EXPECT_EQ(s.songVolume, 0);
    EXPECT_EQ(s.musicActive + s.flacActive + s.movieActive + s.loadFailed, 0);
    EXPECT_EQ(s.entries.size(), 1025u);
    EXPECT_EQ(s.songLength, 0.0);
    EXPECT_TRUE(s.currentFile.empty());
}

TEST(PlayerState, ResetForgetsEverything) {
    state().currentFile = "a.mp3";
    state().repeatB = 5000;
    state().entries[1024] = "z.mp3";
    resetPlayerState();
    EXPECT_TRUE(state().currentFile.empty());
    EXPECT_EQ(state().repeatB.load(), 0);
    EXPECT_TRUE(state().entries[1024].empty());
}

// The A-B worker reads the points while the main thread writes them; under ThreadSanitizer
// this shows that the reads are race-free and never see a torn value.
TEST(PlayerState, SectionPointsAreReadRaceFree) {
    resetPlayerState();
    constexpr int64_t big = int64_t{1} << 40;
    std::thread reader([] {
        for (int i = 0; i < 100000; ++i) {
            int64_t a = state().repeatA;
            ASSERT_TRUE(a == 0 || a == big || a == -big);
        }
    });
    for (int i = 0; i < 100000; ++i) state().repeatA = (i % 2) ? big : -big;
    reader.join();
}

}  // namespace orlina
