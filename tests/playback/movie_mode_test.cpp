// Movie mode over the doubles: loading, window placement and growth, the notice, the controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <unistd.h>

#include "core/controls.h"
#include "core/player_state.h"
#include "platform/toolkit.h"
#include "playback/device_numbers.h"
#include "playback/movie_mode.h"
#include "settings/settings_file.h"
#include "tests/doubles/simple_doubles.h"

namespace orlina {

namespace testing {
namespace {

// No such file is created. The path is a key in the movie double's table of loadable movies, and a
// path that is not in it fails to load.
const std::string MoviePath = "/films/clip.avi";
const std::string MovieModeTitle = "Korvane Orlina Player V0.805 - Movie Modus - Still Experimental";
constexpr uint64_t MovieWindowHandle = 0x1000 + MovieWindow;  // as the toolkit double hands it out

// The controls that the movie notice switches: it turns the first five on and the other nine off.
// A control added to the notice has to be added here too, or the fixture will not create it.
constexpr int ModeControls[] = {PlayButton,   SongVolumeSlider, PositionSlider, PauseButton, SystemVolumeSlider,
                                StopButton,   ForwardButton,    MuteButton,     RewindButton, RepeatCheck,
                                NextButton,   SpeedSpin,        SpeedSlider,    ABActiveCheck};

// Each test gets a settings folder of its own, a main window at 400, 500 and one loadable movie.
// The movie keeps the double's defaults, which the tests expect to be 640 x 360 with 125 frames at
// 25 a second.
class MovieModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number keeps test programs that run at the same time out of each other's
        // folder.
        settingsFolder = std::filesystem::temp_directory_path() /
                         ("orlina-movie-mode-" + std::to_string(::getpid()));
        std::filesystem::create_directories(settingsFolder);
        state().settingsFolder = settingsFolder.string() + "/";
        openMainWindow(400, 500);
        tp.movie.loadable[MoviePath] = MovieDouble::Movie{};
    }
    void TearDown() override { std::filesystem::remove_all(settingsFolder); }

    // The main window with the controls that movie mode touches, all enabled.
    void openMainWindow(int x, int y) {
        tp.toolkit.openWindow(MainWindow, x, y, 688, 149, "Korvane Orlina Player V0.805", 0);
        tp.toolkit.createText(InfoText, 10, 10, 200, 40, "", false);
        tp.toolkit.createText(PositionText, 10, 60, 400, 12, "", false);
        tp.toolkit.createText(VolumeText, 10, 80, 100, 12, "", false);
        // Buttons and check boxes are made as sliders as well. The tests look only at whether a
        // control is enabled and at its value and maximum, so the kind does not matter.
        for (int control : ModeControls) tp.toolkit.createSlider(control, 0, 0, 10, 10, 0, 100, false);
    }

    // The answer has to be in place before loadMovie() runs, because the dialog takes it during
    // that call.
    void loadMovieWithDialog(const std::string& answer = MoviePath) {
        tp.toolkit.dialogAnswers.push_back(answer);
        loadMovie();
    }

    const FakeWindow& movieWindow() { return tp.toolkit.windows.at(MovieWindow); }

    // The texts the volume display was given, in order.
    std::vector<std::string> shownSongVolumes() {
        // The blank after the number keeps a control whose number merely begins with the same
        // digits from matching.
        const std::string prefix = "setText " + std::to_string(VolumeText) + " ";
        std::vector<std::string> shown;
        for (const std::string& line : tp.toolkit.log)
            if (line.rfind(prefix, 0) == 0) shown.push_back(line.substr(prefix.size()));
        return shown;
    }

    TestPlatform tp;
    std::filesystem::path settingsFolder;
};

TEST_F(MovieModeTest, LoadingAMovieAsksForItPlacesGrowsAndPlaysItsWindow) {
    loadMovieWithDialog();

    ASSERT_EQ(tp.toolkit.dialogs.size(), 1u);
    EXPECT_EQ(tp.toolkit.dialogs[0].title, "Choose the movie to play");
    EXPECT_EQ(tp.toolkit.dialogs[0].filter, "Movie files|*.avi;*.mpg;*.asf;*.wmv;*.vob|All Files|*.*");
    EXPECT_EQ(tp.toolkit.dialogs[0].presetPattern, 0);

    const PlayerState& s = state();
    EXPECT_EQ(s.movieFile, MoviePath);
    EXPECT_EQ(s.movieActive, 1);
    // 125 frames at a rate of 25 make a movie of 5 seconds. The length is kept in frames, and so
    // is the slider's maximum.
    EXPECT_EQ(s.movieLength, 125);
    EXPECT_EQ(s.movieInfo, 25);
    EXPECT_EQ(s.movieNoticeShown, 0);
    EXPECT_EQ(tp.toolkit.controls[PositionSlider].max, 125);
    EXPECT_EQ(tp.toolkit.controls[PositionSlider].value, 0);

    ASSERT_TRUE(tp.toolkit.windowExists(MovieWindow));
    EXPECT_EQ(movieWindow().style, StyleCaption | StyleSysMenu | StyleSizeBorder);
    EXPECT_TRUE(movieWindow().smartRefresh);
    EXPECT_EQ(movieWindow().title, "/films/clip.avi (640X360)");
    // Above where the main window was (500 - 360 - 40), centred on the 1280-pixel monitor,
    // then grown to 636 x 358.
    EXPECT_EQ(movieWindow().x, 320);
    EXPECT_EQ(movieWindow().y, 100);
    EXPECT_EQ(movieWindow().width, 636);
    EXPECT_EQ(movieWindow().height, 358);
    // Half the monitor less half the window's width of 688, so the main window is centred: 640 -
    // 344 = 296. Its top goes 250 above the bottom of the monitor.
    EXPECT_EQ(tp.toolkit.windowX(MainWindow), 640 - 344);
    EXPECT_EQ(tp.toolkit.windowY(MainWindow), 1024 - 250);

    ASSERT_FALSE(tp.movie.calls.empty());
    EXPECT_EQ(tp.movie.calls.back(), "play " + std::to_string(MovieWindowHandle));
    EXPECT_EQ(tp.toolkit.windowTitle(MainWindow), MovieModeTitle);

    // The window opens at 1,1 with 1 x 1 and is sized before the movie starts in it.
    auto& log = tp.toolkit.log;
    auto opened = std::find(log.begin(), log.end(), "openWindow 2 1 1 1 1 Movie");
    ASSERT_NE(opened, log.end());
    // The search starts at the opening entry, so a resize logged before it would not count.
    EXPECT_NE(std::find(opened, log.end(), "resizeWindow 2 320 100 640 360"), log.end());
}

TEST_F(MovieModeTest, AMovieNamedOnTheCommandLineLoadsWithoutTheDialog) {
    EXPECT_TRUE(loadMovieFile(MoviePath));
    EXPECT_TRUE(tp.toolkit.dialogs.empty());
    EXPECT_EQ(state().movieFile, MoviePath);
    EXPECT_EQ(state().movieActive, 1);
    EXPECT_EQ(tp.movie.calls.back(), "play " + std::to_string(MovieWindowHandle));
}

TEST_F(MovieModeTest, LoadingStopsAndClosesASongButLeavesAFlacSound) {
    // Both flags are set by hand without a song being opened. The commands therefore follow from
    // musicActive alone, and flacActive neither adds a command nor is cleared.
    PlayerState& s = state();
    s.musicActive = 1;
    s.flacActive = 1;
    loadMovieWithDialog();
    std::vector<std::string> commands = tp.device.takeCommands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0], "stop MP3_1");
    EXPECT_EQ(commands[1], "close MP3_1");
    EXPECT_EQ(s.musicActive, 0);
    EXPECT_EQ(s.flacActive, 1);
    EXPECT_TRUE(tp.sound.calls.empty());
}

TEST_F(MovieModeTest, AFileThatCannotBeLoadedShowsTheErrorBoxAndChangesNothing) {
    PlayerState& s = state();
    s.musicActive = 1;
    // Values that the movie in the table would not give, so that any write to them by the failed
    // load would show.
    s.movieLength = 7;
    s.movieInfo = 3;
    const std::string mainTitle = tp.toolkit.windowTitle(MainWindow);

    // Try both ways in, by dialog and by path. Each one shows its own error box, which makes the
    // two counted below.
    loadMovieWithDialog("/films/broken.avi");
    EXPECT_FALSE(loadMovieFile("/films/broken.avi"));

    ASSERT_EQ(tp.toolkit.messageBoxes.size(), 2u);
    EXPECT_EQ(tp.toolkit.messageBoxes[0], std::make_pair(std::string("Error"), std::string("Can't load the movie...")));
    EXPECT_EQ(s.musicActive, 1);
    EXPECT_EQ(s.movieActive, 0);
    EXPECT_EQ(s.movieLength, 7);
    EXPECT_EQ(s.movieInfo, 3);
    EXPECT_TRUE(tp.device.takeCommands().empty()) << "the song must play on";
    EXPECT_FALSE(tp.toolkit.windowExists(MovieWindow));
    EXPECT_EQ(tp.toolkit.windowTitle(MainWindow), mainTitle);
    EXPECT_EQ(tp.toolkit.windowY(MainWindow), 500);
}

TEST_F(MovieModeTest, ACancelledDialogLoadsNothing) {
    // An empty answer is what a cancelled dialog returns.
    loadMovieWithDialog("");
    EXPECT_TRUE(tp.movie.calls.empty());
    EXPECT_TRUE(tp.toolkit.messageBoxes.empty());
    EXPECT_EQ(state().movieActive, 0);
}

TEST_F(MovieModeTest, AFrameRateOfZeroCountsFramesAsSeconds) {
    // The rate is stored as 1 in this case, so the 125 frames count as 125 seconds and times can
    // still be worked out by division.
    tp.movie.loadable[MoviePath].rate = 0;
    loadMovieWithDialog();
    EXPECT_EQ(state().movieInfo, 1);
}

// One case for the placing test. mainTop is where the main window stands before, mainLeft and
// mainTop2 where it should stand afterwards.
struct Placement {
    const char* name;
    int mainTop;
    int movieWidth, movieHeight;
    int64_t advanced;
    MonitorRect monitor;
    int movieLeft, movieTop, mainLeft, mainTop2;
};

TEST_F(MovieModeTest, PlacingPutsTheMovieAboveTheMainWindowsOldPlaceAndTheMainWindowAtTheBottom) {
    // The movie's top is the old top of the main window less the movie's height less 40, but at
    // least 1: 500 - 360 - 40 = 100, while 300 - 480 - 40 = -220 becomes 1. The main window goes
    // 250 above the bottom of the monitor, or 350 in the advanced view: 1024 - 350 = 674. Halves
    // are rounded down, so a monitor 1921 wide has its middle at 960 and a movie 333 wide starts
    // 166 left of it.
    const Placement cases[] = {
        {"compact", 500, 640, 360, 0, {0, 0, 1280, 1024}, 320, 100, 296, 774},
        {"too high for the movie", 300, 640, 480, 0, {0, 0, 1280, 1024}, 320, 1, 296, 774},
        {"advanced view", 500, 640, 360, 1, {0, 0, 1280, 1024}, 320, 100, 296, 674},
        {"odd sizes halve on their own", 700, 333, 201, 0, {0, 0, 1921, 1081}, 960 - 166, 459, 960 - 344, 831},
    };
    for (const Placement& c : cases) {
        SCOPED_TRACE(c.name);
        // Open the main window anew for each case, since the case before has moved it to the
        // bottom and the movie's place depends on where it stands.
        openMainWindow(400, c.mainTop);
        tp.toolkit.monitors = {c.monitor};
        state().advancedMode = c.advanced;
        // The movie is loaded straight into the double, past the routine that records its path, so
        // the path for the title is set by hand.
        state().movieFile = MoviePath;
        tp.movie.loadable[MoviePath].width = c.movieWidth;
        tp.movie.loadable[MoviePath].height = c.movieHeight;
        ASSERT_NE(tp.movie.load(MovieNumber, MoviePath), 0);
        // The window has to exist before it is placed. placeMovieWindows() then moves it, gives it
        // its size and writes the title.
        openMovieWindow();

        placeMovieWindows();
        EXPECT_EQ(movieWindow().x, c.movieLeft);
        EXPECT_EQ(movieWindow().y, c.movieTop);
        EXPECT_EQ(movieWindow().width, c.movieWidth);
        EXPECT_EQ(movieWindow().height, c.movieHeight);
        EXPECT_EQ(tp.toolkit.windowX(MainWindow), c.mainLeft);
        EXPECT_EQ(tp.toolkit.windowY(MainWindow), c.mainTop2);
        EXPECT_EQ(tp.toolkit.windowWidth(MainWindow), 688) << "the main window keeps its size";
        EXPECT_EQ(tp.toolkit.windowHeight(MainWindow), 149);
        EXPECT_EQ(movieWindow().title,
                  MoviePath + " (" + std::to_string(c.movieWidth) + "X" + std::to_string(c.movieHeight) + ")");
        EXPECT_EQ(tp.toolkit.lastLogMatching("repaintWindow"), "repaintWindow 2");
    }
}

TEST_F(MovieModeTest, GrowingStopsAtTheLastFiveStepBelowTheMovieWidthKeepingTheRatio) {
    struct Growth {
        const char* name;
        int width, height;
        int firstHeight, finalWidth, finalHeight;
    };
    // The widths run 1, 6, 11 and so on while they do not exceed the movie's width: 640 ends at
    // 636, because 641 would be too wide. The height is the width divided by the ratio and
    // rounded, so the first step of the wide movie is 1 / 1.78 = 0.56, which gives 1.
    const Growth cases[] = {
        {"wide", 640, 360, 1, 636, 358},  // 636 / 1.7777778 = 357.75
        {"square", 300, 300, 1, 296, 296},
        {"portrait", 360, 640, 2, 356, 633},  // 1 / 0.5625 = 1.8; 356 / 0.5625 = 632.9
        {"one pixel", 1, 1, 1, 1, 1},
    };
    for (const Growth& c : cases) {
        SCOPED_TRACE(c.name);
        tp.movie.loadable[MoviePath].width = c.width;
        tp.movie.loadable[MoviePath].height = c.height;
        ASSERT_NE(tp.movie.load(MovieNumber, MoviePath), 0);
        tp.toolkit.openWindow(MovieWindow, 77, 33, 1, 1, "Movie", 0);
        // Forget the opening of the window, so that the log holds only resizes and its size is the
        // number of steps.
        tp.toolkit.clearLog();

        growMovieWindow(MovieWindow);
        EXPECT_EQ(movieWindow().width, c.finalWidth);
        EXPECT_EQ(movieWindow().height, c.finalHeight);
        EXPECT_EQ(movieWindow().x, 77) << "the window opens out from its top-left corner";
        EXPECT_EQ(movieWindow().y, 33);
        // The first step has width 1, hence the + 1: for 640 that is 639 / 5 = 127 further steps,
        // 128 in all.
        EXPECT_EQ(tp.toolkit.log.size(), size_t(c.width - 1) / 5 + 1) << "one resize per step of 5";
        EXPECT_EQ(tp.toolkit.log.front(), "resizeWindow 2 77 33 1 " + std::to_string(c.firstHeight));
    }
}

TEST_F(MovieModeTest, PlacingAndGrowingNeedAMovie) {
    tp.toolkit.openWindow(MovieWindow, 5, 6, 1, 1, "Movie", 0);
    // No movie is loaded at this point. Both functions must return without touching a window,
    // which the start values 5, 1 and 500 show.
    placeMovieWindows();
    growMovieWindow(MovieWindow);
    EXPECT_EQ(movieWindow().x, 5);
    EXPECT_EQ(movieWindow().width, 1);
    EXPECT_EQ(tp.toolkit.windowY(MainWindow), 500);

    // A movie without a picture size leaves the window as it is rather than dividing by zero.
    tp.movie.loadable[MoviePath].height = 0;
    ASSERT_NE(tp.movie.load(MovieNumber, MoviePath), 0);
    growMovieWindow(MovieWindow);
    EXPECT_EQ(movieWindow().width, 1);
}

TEST_F(MovieModeTest, TheNoticeComesOnceAfterALoadAndSwitchesTheControls) {
    showMovieNotice();
    EXPECT_EQ(tp.toolkit.text(InfoText), "") << "no notice outside movie mode";

    loadMovieWithDialog();
    // Begin with the reverse of what is expected: the five controls that should end up enabled are
    // off, and StopButton, which should end up disabled, is on.
    for (int control : ModeControls) tp.toolkit.setEnabled(control, control == StopButton);
    showMovieNotice();
    EXPECT_EQ(tp.toolkit.text(InfoText),
              "Korvane Orlina Player is now in Movie Modus.\rThe Movie Modus is still experimental.\r"
              "If you find any bugs, please contact me\rNot all Buttons are working in Movie Modus at the Moment.");
    for (int control : {PlayButton, SongVolumeSlider, PositionSlider, PauseButton, SystemVolumeSlider})
        EXPECT_TRUE(tp.toolkit.enabled(control)) << "control " << control;
    for (int control : {StopButton, ForwardButton, MuteButton, RewindButton, RepeatCheck, NextButton, SpeedSpin,
                        SpeedSlider, ABActiveCheck})
        EXPECT_FALSE(tp.toolkit.enabled(control)) << "control " << control;
    EXPECT_EQ(state().movieNoticeShown, 1);

    // Put another text in place. If the second call showed the notice again, it would overwrite
    // this one.
    tp.toolkit.setText(InfoText, "File:/x.mp3");
    showMovieNotice();
    EXPECT_EQ(tp.toolkit.text(InfoText), "File:/x.mp3");

    // Loading sets movieNoticeShown back to 0, and that lets the notice appear once more.
    loadMovieWithDialog();
    showMovieNotice();
    EXPECT_NE(tp.toolkit.text(InfoText), "File:/x.mp3") << "a new movie shows the notice again";
}

TEST_F(MovieModeTest, PauseActsOnAPlayingOrPausedMovieOnly) {
    loadMovieWithDialog();
    // The status is the frame number while the movie plays and -1 while it is paused. The pause
    // button decides by it alone: above 0 it pauses, at -1 it resumes, and at 0 it does nothing.
    auto& movie = tp.movie.movies[MovieNumber];

    movie.status = 0;
    tp.movie.calls.clear();
    moviePauseButton();
    EXPECT_TRUE(tp.movie.calls.empty()) << "pause at frame 0";
    EXPECT_EQ(tp.toolkit.lastDrawnAt(170, 1), nullptr);

    movie.status = 40;
    moviePauseButton();
    EXPECT_EQ(movie.status, -1);
    const DrawnText* banner = tp.toolkit.lastDrawnAt(170, 1);
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->text, " PAUSED! ");
    EXPECT_EQ(banner->font, FontBanner);
    EXPECT_EQ(banner->textRgb, White);
    EXPECT_EQ(banner->backRgb, Red);

    moviePauseButton();
    EXPECT_EQ(movie.status, 1) << "Pause again resumes";
    // The label is drawn at the same place as the banner, 170, 1, and so takes its place.
    banner = tp.toolkit.lastDrawnAt(170, 1);
    EXPECT_EQ(banner->text, " FileInfo:     ");
    EXPECT_EQ(banner->font, FontInfo);
    EXPECT_EQ(banner->textRgb, Blue);
    EXPECT_EQ(banner->backRgb, WindowGrey);

    // The movie reference above must not be used from here on. Movie mode is still on, so it is
    // the missing movie that stops the button.
    tp.movie.free(MovieNumber);
    tp.movie.calls.clear();
    moviePauseButton();
    EXPECT_TRUE(tp.movie.calls.empty()) << "no movie, nothing to pause";
}

TEST_F(MovieModeTest, PlayStartsTheMovieAgainInItsWindow) {
    loadMovieWithDialog();
    // Set by hand to show that Play clears it.
    state().stopped = 1;
    tp.movie.calls.clear();
    moviePlayButton();
    // One call and no more: the movie is started again without being loaded anew.
    EXPECT_EQ(tp.movie.calls, std::vector<std::string>{"play " + std::to_string(MovieWindowHandle)});
    // This label differs from the one drawn after a resume only in having two more blanks at its
    // end.
    EXPECT_EQ(tp.toolkit.lastDrawnAt(170, 1)->text, " FileInfo:       ");
    EXPECT_EQ(state().stopped, 0);
}

TEST_F(MovieModeTest, TheSliderSeeksAndTheVolumeSliderSetsTheSoundAndIsSaved) {
    loadMovieWithDialog();
    tp.toolkit.userSetState(PositionSlider, 80);
    moviePositionSlider();
    // The slider's value is a frame number, so it goes to the movie without conversion.
    EXPECT_EQ(state().movieSeekFrame, 80);
    EXPECT_EQ(tp.movie.calls.back(), "seek 80");

    tp.toolkit.userSetState(SongVolumeSlider, 40);
    movieSongVolumeSlider();
    PlayerState& s = state();
    // The slider sets the movie's volume and the song volume together, so both fields change with
    // one movement.
    EXPECT_EQ(s.movieVolume, 40);
    EXPECT_EQ(s.songVolume, 40);
    EXPECT_EQ(tp.movie.calls.back(), "audio 40 0");
    EXPECT_EQ(shownSongVolumes(), std::vector<std::string>{"Volume:40"});
    writePendingSettings();  // as the end of the loop's pass does
    EXPECT_TRUE(std::filesystem::exists(settingsFolder / "DI3Vavadi.ini")) << "the volume is saved";
}

TEST_F(MovieModeTest, TheControlBlocksDoNothingOutsideMovieMode) {
    // Loaded straight into the double, so a movie exists while movieActive stays 0. It is the flag
    // that holds the four functions back, not a missing movie.
    tp.movie.load(MovieNumber, MoviePath);
    tp.movie.calls.clear();
    moviePlayButton();
    moviePauseButton();
    moviePositionSlider();
    movieSongVolumeSlider();
    EXPECT_TRUE(tp.movie.calls.empty());
    EXPECT_TRUE(shownSongVolumes().empty());
}

TEST_F(MovieModeTest, TheIdlePassShowsTheFrameAndTheLength) {
    loadMovieWithDialog();
    // 112 / 25 is cut to 4 whole seconds and 125 / 25 gives the 5 for the length.
    tp.movie.movies[MovieNumber].status = 112;  // 4.48 s at 25 frames a second
    showMoviePositionTick();
    EXPECT_EQ(tp.toolkit.state(PositionSlider), 112);
    EXPECT_EQ(tp.toolkit.text(PositionText), "Position:00:00:04" + std::string(50, ' ') + "Movielength: 00:00:05");

    // The paused status is not a frame number. It must not reach the time calculation as -1, and
    // the text shows zero instead.
    tp.movie.movies[MovieNumber].status = -1;
    showMoviePositionTick();
    EXPECT_EQ(tp.toolkit.state(PositionSlider), 0) << "a paused movie puts the slider at its minimum";
    EXPECT_EQ(tp.toolkit.text(PositionText), "Position:00:00:00" + std::string(50, ' ') + "Movielength: 00:00:05");

    state().movieLength = 0;
    // A text that the tick would not write, so that it can be seen to return early.
    tp.toolkit.setText(PositionText, "unchanged");
    showMoviePositionTick();
    EXPECT_EQ(tp.toolkit.text(PositionText), "unchanged") << "no position for a movie without length";
}

TEST_F(MovieModeTest, TheIdlePassFitsThePictureToTheWindowInAnyMode) {
    fitMovieToWindow();
    EXPECT_TRUE(tp.movie.calls.empty()) << "no movie window, nothing to fit";

    loadMovieWithDialog();
    // Leave movie mode but keep the movie and its window. Fitting depends on the window, not on
    // the mode.
    state().movieActive = 0;
    tp.toolkit.resizeWindow(MovieWindow, KeepValue, KeepValue, 500, 281);
    fitMovieToWindow();
    // The picture starts at 1, 1 in the window and takes the window's new width and height.
    EXPECT_EQ(tp.movie.calls.back(), "resize 1 1 500 281");
}

TEST_F(MovieModeTest, EndingMovieModeStopsFreesAndClosesTheWindow) {
    loadMovieWithDialog();
    tp.movie.calls.clear();
    endMovieMode();
    // The order counts: the movie is stopped before it is freed, and nothing else is asked of it.
    EXPECT_EQ(tp.movie.calls, (std::vector<std::string>{"stop", "free"}));
    EXPECT_FALSE(tp.movie.exists(MovieNumber));
    EXPECT_FALSE(tp.toolkit.windowExists(MovieWindow));
    EXPECT_EQ(state().movieActive, 0);
}

}  // namespace
}  // namespace testing
}  // namespace orlina
