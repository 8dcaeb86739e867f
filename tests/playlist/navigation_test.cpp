/*
 * Checks how next, previous, locating a file and the random pick move through the playlist. The
 * tests share the global player state, reset before each one, and a toolkit double holding a list
 * and a check box. songs() fills state and list alike; a test then sets the index, shuffle flag or
 * last pick by hand, calls a navigation function and compares the returned name, the state and the
 * selected row. draws() replaces the random source with a scripted queue, which TearDown takes out
 * again.
 */
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "core/controls.h"
#include "core/player_state.h"
#include "playlist/playlist.h"
#include "playlist/random_draw.h"
#include "tests/doubles/simple_doubles.h"

namespace orlina {
namespace {

using testing::TestPlatform;

std::string songName(int64_t slot) {
    std::string name(1, 's');
    name += std::to_string(slot);
    name += ".mp3";
    return name;
}

class Navigation : public ::testing::Test {
protected:
    void SetUp() override {
        resetPlayerState();
        tk.openWindow(MainWindow, 0, 0, 800, 400, "", 0);
        tk.createList(PlaylistList, 0, 0, 300, 200);
        tk.createCheckBox(ShuffleCheck, 0, 0, 80, 20, "Shuffle");
    }
    // The scripted draw captures this fixture, so it must be taken out before the fixture is
    // destroyed.
    void TearDown() override { setRandomDraw(nullptr); }

    // A playlist of n songs s1.mp3 ... sn.mp3, shown in the list as a build would show it.
    void songs(int n) {
        // Songs count from slot 1 but list rows from 0, so s2.mp3 is in slot 2 and row 1. Slots
        // above n keep whatever they held.
        tk.clearList(PlaylistList);
        state().playlistCount = n;
        for (int i = 1; i <= n; ++i) {
            state().entries[i] = songName(i);
            tk.addListItem(PlaylistList, state().entries[i]);
        }
    }
    // The draws the generator will give, in order; the test fails if more are asked for.
    void draws(std::initializer_list<int64_t> values) {
        // Leftover draws are replaced, but maxima is not cleared here, so a loop over cases clears
        // it itself.
        pending.assign(values);
        setRandomDraw([this](int64_t max) {
            maxima.push_back(max);
            if (pending.empty()) {
                ADD_FAILURE() << "one draw too many";
                // Typed as int64_t to match the other return; with a plain 0 the lambda's return
                // type could not be deduced.
                return int64_t{0};
            }
            int64_t v = pending.front();
            pending.pop_front();
            return v;
        });
    }

    TestPlatform platform;
    testing::ToolkitDouble& tk = platform.toolkit;
    std::deque<int64_t> pending;
    std::vector<int64_t> maxima;
};

TEST_F(Navigation, StepsWrapAroundThePlaylist) {
    songs(3);
    struct Case {
        int64_t from;
        bool next;
        int64_t slot;
    } cases[] = {
        {1, true, 2}, {3, true, 1}, {1, false, 3}, {2, false, 1},
        {9, false, 8},  // left from a larger playlist: outside, no song
        {9, true, 1},
        {0, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + (c.next ? " next" : " previous"));
        state().currentIndex = c.from;
        std::string name = c.next ? nextEntry() : previousEntry();
        EXPECT_EQ(state().currentIndex, c.slot);
        // Stepping back from 9 just subtracts one and lands on 8, outside the three songs, so the
        // expected name is empty and no row is selected.
        std::string expected = c.slot >= 1 && c.slot <= 3 ? songName(c.slot) : "";
        EXPECT_EQ(name, expected);
        EXPECT_EQ(state().currentFile, expected);
        EXPECT_EQ(tk.state(PlaylistList), c.slot <= 3 ? c.slot - 1 : -1);
    }
}

TEST_F(Navigation, FiveSongsWithAnIndexLeftAtNine) {
    songs(5);
    state().entries[8] = "stale.mp3";  // even a name left in a slot above the count is no song
    state().currentIndex = 9;
    // No entry has this name, so the index stays at 9 and the step back reaches slot 8, where the
    // stale name waits.
    locateCurrentEntry("/music/gone.mp3");
    EXPECT_EQ(previousEntry(), "");
    EXPECT_EQ(state().currentIndex, 8);
    state().currentIndex = 9;
    EXPECT_EQ(nextEntry(), "s1.mp3");
}

TEST_F(Navigation, EmptyPlaylistGivesNoSong) {
    songs(0);
    state().entries[1] = "old.mp3";
    for (bool shuffle : {false, true}) {
        state().shuffleEnabled = shuffle;
        EXPECT_EQ(nextEntry(), "") << shuffle;
        EXPECT_EQ(previousEntry(), "") << shuffle;
        EXPECT_EQ(state().currentFile, "");
    }
}

TEST_F(Navigation, LocatesTheFilePartExactly) {
    songs(3);
    state().entries[3] = "s1.mp3";  // the same name twice: the later slot wins
    struct Case {
        std::string path;
        int64_t slot;
    } cases[] = {
        {"/home/me/music/s2.mp3", 2},
        {"s2.mp3", 2},
        {"/home/me/music/s1.mp3", 3},
        {"/home/me/music/S2.mp3", 7},  // differs in case: not found, the index stays
        {"/home/me/music/", 7},
        {"", 7},
    };
    for (const Case& c : cases) {
        // Slot 7 lies above the three songs, so no match can produce it: a 7 afterwards proves the
        // index was left alone.
        state().currentIndex = 7;
        locateCurrentEntry(c.path);
        EXPECT_EQ(state().currentIndex, c.slot) << c.path;
    }
    // A path typed with other letter cases is not found: next goes on from the old slot.
    state().currentIndex = 1;
    locateCurrentEntry("/x/S2.mp3");
    // Had S2.mp3 matched slot 2, next would give s3.mp3 instead.
    EXPECT_EQ(nextEntry(), "s2.mp3");
    EXPECT_EQ(state().currentIndex, 2);
}

// The raw draw is compared with lastRandom before 0 is raised to 1. After slot 1, a draw of 0
// therefore passes as new and still gives 1. A repeat is redrawn once and the second draw stands,
// so 2, 2 after slot 2 keeps 2.
TEST_F(Navigation, RandomPickRedrawsOnlyAnImmediateRepeat) {
    struct Case {
        const char* what;
        int64_t count, lastRandom;
        std::initializer_list<int64_t> draws;
        int64_t slot;
    } cases[] = {
        {"one song, draw 0", 1, 0, {0, 1}, 1},  // 0 repeats the start value: drawn again
        {"one song, draw 1", 1, 0, {1}, 1},
        {"two songs, draw 0", 2, 2, {0}, 1},
        {"two songs, draw 1", 2, 2, {1}, 1},
        {"two songs, draw 2", 2, 1, {2}, 2},
        {"repeat of 2 twice keeps 2", 2, 2, {2, 2}, 2},
        {"repeat redrawn once", 5, 4, {4, 3}, 3},
        {"redraw to 0 gives 1", 5, 4, {4, 0}, 1},
        {"draw 0 after slot 1 is no repeat, yet gives 1", 5, 1, {0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        songs(static_cast<int>(c.count));
        state().lastRandom = c.lastRandom;
        maxima.clear();
        draws(c.draws);
        EXPECT_EQ(pickRandomEntry(), c.slot);
        EXPECT_EQ(state().lastRandom, c.slot);
        EXPECT_TRUE(pending.empty()) << "a draw was not used";
        // The count itself is the maximum asked for, and it can be drawn: with two songs the draws
        // run from 0 to 2.
        EXPECT_EQ(maxima, std::vector<int64_t>(c.draws.size(), c.count));
    }
}

TEST_F(Navigation, ShuffleMakesNextAndPreviousThePick) {
    songs(4);
    state().shuffleEnabled = 1;
    state().currentIndex = 1;
    draws({3, 2});
    EXPECT_EQ(nextEntry(), "s3.mp3");
    EXPECT_EQ(previousEntry(), "s2.mp3");
    EXPECT_EQ(state().currentIndex, 2);
    EXPECT_EQ(tk.state(PlaylistList), 1);
}

TEST_F(Navigation, GeneratorIsUniformAndSeedable) {
    seedRandomPick(42);
    std::vector<int64_t> first;
    for (int i = 0; i < 20; ++i) first.push_back(randomUpTo(9));
    seedRandomPick(42);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(randomUpTo(9), first[i]);

    std::map<int64_t, int> seen;
    // Six values share 60000 draws, so about 10000 each; the standard deviation is near 91, which
    // leaves 600 a wide margin.
    for (int i = 0; i < 60000; ++i) seen[randomUpTo(5)]++;
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen.begin()->first, 0);
    EXPECT_EQ(seen.rbegin()->first, 5);
    for (auto [value, times] : seen) EXPECT_NEAR(times, 10000, 600) << value;
    EXPECT_EQ(randomUpTo(0), 0);
}

TEST_F(Navigation, ShuffleFollowsTheCheckBox) {
    tk.clickCheckBox(ShuffleCheck);
    onShuffleCheck();
    EXPECT_EQ(state().shuffleEnabled, 1);
    tk.clickCheckBox(ShuffleCheck);
    onShuffleCheck();
    EXPECT_EQ(state().shuffleEnabled, 0);
}

}  // namespace
}  // namespace orlina
