// The movie facility with real files, a real X server and a real sound server (tests/harness.sh).
#include <gtest/gtest.h>
// After gtest: Xlib defines None as a macro.
#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <thread>

#include <sys/stat.h>

#include "platform/mpv/mpv_movie_facility.h"
#include "tests/fixtures/movie_fixtures.h"
#include "tests/fixtures/x11_window.h"

namespace orlina::testing {
namespace {

// The number the tests load their clip under; UnknownNumbersDoNothing uses 3 instead, on a
// facility that has loaded nothing.
constexpr int Movie = 0;

// Polls until the condition holds; the limit only bounds a failing test, it asserts no speed.
bool eventually(const std::function<bool()>& condition, double seconds = 5.0) {
    // The condition is tested before the deadline, so it runs at least once and one that already
    // holds returns without sleeping. Callers may let the lambda store what it saw: the variable
    // then keeps the value of the last poll.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The frame among the references that the picture resembles most.
int closestFrame(const Picture& shown, const std::vector<Picture>& references, int first) {
    // An empty reference list gives -1. The strict comparison below keeps the earlier frame on a
    // tie. With first = 95, a best match at index 5 is returned as frame 100.
    int best = -1;
    double bestDiff = 1e9;
    for (size_t i = 0; i < references.size(); ++i) {
        double d = shown.difference(references[i]);
        if (d < bestDiff) bestDiff = d, best = first + int(i);
    }
    return best;
}

class MovieFacilityOnClip : public ::testing::TestWithParam<const ClipKind*> {};

TEST_P(MovieFacilityOnClip, ReportsFramesRateAndPictureSize) {
    MpvMovieFacility movies;
    std::string path = makeClip(*GetParam());
    ASSERT_FALSE(path.empty());
    ASSERT_NE(movies.load(Movie, path), 0);
    EXPECT_TRUE(movies.exists(Movie));
    // 125 frames at 25 per second make a clip of five seconds, which bounds the frame numbers the
    // other tests can seek to.
    EXPECT_EQ(movies.length(Movie), 125);
    EXPECT_EQ(movies.frameRate(Movie), 25);
    EXPECT_EQ(movies.width(Movie), 640);
    EXPECT_EQ(movies.height(Movie), 360);
    EXPECT_EQ(movies.status(Movie), 0) << "a movie not yet played stands still";
    movies.free(Movie);
    EXPECT_FALSE(movies.exists(Movie));
}

TEST_P(MovieFacilityOnClip, ShowsTheSoughtFramePausesAndResumes) {
    X11Window window(50, 50, 640, 360);
    ASSERT_TRUE(window.ok());
    MpvMovieFacility movies;
    std::string path = makeClip(*GetParam());
    ASSERT_NE(movies.load(Movie, path), 0);
    // The references span frames 95 to 105, with the target of 100 in the middle. The answer can
    // only be one of these, so a picture from elsewhere in the clip is still reported as the
    // nearest of them.
    const int first = 95;
    std::vector<Picture> references = referenceFrames(path, first, 11);
    ASSERT_EQ(references.size(), 11u);

    movies.play(Movie, window.id());
    EXPECT_TRUE(eventually([&] { return !window.grab().oneColour(); })) << "no picture in the window";

    movies.pause(Movie);
    EXPECT_EQ(movies.status(Movie), -1);
    // Taken while paused, so that the comparison after the seek shows the window itself was
    // redrawn and not just the reported state.
    Picture beforeSeek = window.grab();
    movies.seek(Movie, 100);
    EXPECT_EQ(movies.status(Movie), -1) << "a seek keeps a paused movie paused";
    int shown = -1;
    EXPECT_TRUE(eventually([&] { return (shown = closestFrame(window.grab(), references, first)) == 100; }))
        << "the window shows frame " << shown << " after a seek to frame 100";
    EXPECT_GT(window.grab().difference(beforeSeek), 0.0);

    // Resuming goes on from the frame sought while paused, never from the beginning.
    movies.seek(Movie, 50);
    movies.resume(Movie);
    int64_t status = movies.status(Movie);
    EXPECT_GE(status, 50);
    // The wait ends on either outcome: past 50 the movie went on, and from 1 to 49 it began again.
    // A status of 3, for example, ends the polling at once and the check below then fails, while
    // 0, -1 and exactly 50 keep it waiting.
    EXPECT_TRUE(eventually([&] {
        status = movies.status(Movie);
        return status > 50 || (status > 0 && status < 50);
    }));
    EXPECT_GT(status, 50);
}

// The file extension becomes the suffix of the test name, so it has to be unique among the three
// clips and free of characters gtest refuses, such as a dot.
INSTANTIATE_TEST_SUITE_P(Containers, MovieFacilityOnClip, ::testing::Values(&AviClip, &MpegClip, &WmvClip),
                         [](const auto& info) { return std::string(info.param->extension); });

// Hands each test a movie that is already past its first frame. A fatal failure in SetUp keeps
// gtest from running the test body.
class MovieFacilityPlaying : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window.ok());
        path = makeClip(AviClip);
        ASSERT_NE(movies.load(Movie, path), 0);
        movies.play(Movie, window.id());
        // Status 0 reads the same for a stopped movie and for frame 0, so only a positive value
        // proves that it plays.
        ASSERT_TRUE(eventually([&] { return movies.status(Movie) > 0; })) << "the movie does not play";
    }

    // Declared before the facility and therefore destroyed after it, so the window outlives the
    // movie that draws into it.
    X11Window window{50, 50, 640, 360};
    MpvMovieFacility movies;
    std::string path;
};

TEST_F(MovieFacilityPlaying, SeekWhilePlayingGoesOnFromTheFrame) {
    movies.seek(Movie, 40);
    int64_t status = movies.status(Movie);
    EXPECT_GE(status, 40);
    EXPECT_LT(status, 125);
    EXPECT_TRUE(eventually([&] { return movies.status(Movie) > status; })) << "the movie stopped after the seek";
}

TEST_F(MovieFacilityPlaying, TheEndStopsAndPlayStartsAgainFromTheFirstFrame) {
    // Five frames before the end, about 0.2 seconds of playing, which fits easily into the limit
    // of the wait.
    movies.seek(Movie, 120);
    EXPECT_TRUE(eventually([&] { return movies.status(Movie) == 0; })) << "the end does not read as stopped";
    movies.pause(Movie);
    EXPECT_EQ(movies.status(Movie), 0) << "pausing a stopped movie does nothing";
    movies.resume(Movie);
    EXPECT_EQ(movies.status(Movie), 0) << "resuming a stopped movie does nothing";

    movies.play(Movie, window.id());
    int64_t status = movies.status(Movie);
    EXPECT_GE(status, 0);
    EXPECT_LT(status, 100) << "play did not start from the beginning";
    EXPECT_TRUE(eventually([&] { return movies.status(Movie) > status; }));

    // Play while paused starts from the beginning too.
    movies.seek(Movie, 90);
    movies.pause(Movie);
    movies.play(Movie, window.id());
    EXPECT_LT(movies.status(Movie), 90);
}

TEST_F(MovieFacilityPlaying, StopReadsZeroUntilPlayedAgain) {
    movies.stop(Movie);
    EXPECT_EQ(movies.status(Movie), 0);
    // A stopped movie must go on reading 0 here; -1 is for a movie paused while it was playing.
    movies.pause(Movie);
    EXPECT_EQ(movies.status(Movie), 0);
    movies.play(Movie, window.id());
    EXPECT_TRUE(eventually([&] { return movies.status(Movie) > 0; }));
}

TEST_F(MovieFacilityPlaying, AFileThatCannotBeLoadedLeavesThePlayingMovie) {
    // The folder holds playable movies, which mpv would take as a playlist.
    const std::string folder = path.substr(0, path.rfind('/'));
    const std::string pipe = folder + "/pipe.avi";
    // A pipe without a writer would block a plain open for reading, so load has to turn it down
    // without waiting. mkfifo fails if the name exists, so the folder must not hold a pipe.avi
    // yet.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& bad : {makeBrokenClip(), path + ".missing", std::string(), folder, pipe})
        EXPECT_EQ(movies.load(Movie, bad), 0) << "'" << bad << "'";
    ASSERT_TRUE(movies.exists(Movie));
    EXPECT_EQ(movies.length(Movie), 125);
    int64_t before = movies.status(Movie);
    EXPECT_TRUE(eventually([&] { return movies.status(Movie) > before; })) << "the movie stopped playing";
    EXPECT_FALSE(window.grab().oneColour());
}

TEST_F(MovieFacilityPlaying, APartOfTheWindowGetsThePictureAndTheWholeWindowAgain) {
    // Paused, so that the clip cannot run to its end while the window is being polled.
    movies.pause(Movie);
    movies.resize(Movie, 0, 0, 320, 180);
    // The crop covers x from 330 to 640, leaving out ten columns beside the new picture edge at
    // 320. It turns to one colour only once the old picture is cleared there.
    EXPECT_TRUE(eventually([&] { return window.grab().crop(330, 0, 310, 360).oneColour(); }))
        << "the picture still covers the right half";
    EXPECT_FALSE(window.grab().crop(0, 0, 320, 180).oneColour());

    movies.resize(Movie, 1, 1, 640, 360);
    EXPECT_TRUE(eventually([&] { return !window.grab().crop(330, 0, 310, 360).oneColour(); }))
        << "the picture does not fill the window again";
}

int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

XErrorHandler currentXErrorHandler() {
    // Xlib offers no call that just reads the handler, so this swaps in the default one and puts
    // the old one back. Between the two calls the default handler is in force.
    XErrorHandler handler = XSetErrorHandler(nullptr);
    XSetErrorHandler(handler);
    return handler;
}

// Xlib's default handler ends the process at the next X error, the toolkit's errors included.
TEST_F(MovieFacilityPlaying, FreeingTheMovieGivesTheXErrorHandlerBack) {
    // The movie from SetUp goes first, so that the whole life of the next one, from load to free,
    // falls after ignoreXErrors is installed. Its address is what the check at the end looks for.
    movies.free(Movie);
    XErrorHandler before = XSetErrorHandler(ignoreXErrors);
    ASSERT_NE(movies.load(Movie, path), 0);
    movies.play(Movie, window.id());
    EXPECT_TRUE(eventually([&] { return movies.status(Movie) > 0; }));
    movies.free(Movie);
    EXPECT_EQ(currentXErrorHandler(), &ignoreXErrors);
    XSetErrorHandler(before);
}

TEST(MovieFacility, UnknownNumbersDoNothing) {
    MpvMovieFacility movies;
    EXPECT_FALSE(movies.exists(3));
    EXPECT_EQ(movies.status(3), 0);
    EXPECT_EQ(movies.length(3), 0);
    movies.play(3, 1);
    movies.seek(3, 10);
    movies.pause(3);
    movies.resize(3, 0, 0, 10, 10);
    movies.free(3);
    movies.freeAll();
    EXPECT_FALSE(movies.exists(3));
}

}  // namespace
}  // namespace orlina::testing
