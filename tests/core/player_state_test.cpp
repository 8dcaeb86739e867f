#include <gtest/gtest.h>

#include <atomic>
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

// The A-B worker reads the section points while the main thread writes them. Whether such an
// access is a data race only ThreadSanitizer can tell (the values themselves cannot show it), so
// the test is built into the sanitizer's run alone: the threads overlap until the reader has
// seen both values the writer stores, and a race is the sanitizer's report, which fails the run.
#if defined(__SANITIZE_THREAD__)
TEST(PlayerState, SectionPointsAreReadRaceFree) {
    resetPlayerState();
    constexpr int64_t big = int64_t{1} << 40;
    std::atomic<bool> readerDone{false};
    bool sawPositive = false, sawNegative = false;
    std::thread reader([&] {
        for (int i = 0; i < 50'000'000 && !(sawPositive && sawNegative); ++i) {
            const int64_t a = state().repeatA;
            sawPositive = sawPositive || a == big;
            sawNegative = sawNegative || a == -big;
        }
        readerDone = true;
    });
    for (int i = 0; !readerDone; ++i) state().repeatA = (i % 2) ? big : -big;
    reader.join();
    EXPECT_TRUE(sawPositive && sawNegative) << "the reader never ran beside the writer: nothing was checked";
}
#endif

}  // namespace orlina
