/*
 * Drives the player's window controls through a toolkit double and checks what the handlers do in
 * response. A test first sets up songs and starts the player, then queues events or dialog
 * answers, and runs passes of the main loop so the handlers get to see them. Results are read from
 * three places: the controls and windows of the toolkit, the shared player state, and the device
 * commands sent since they were last collected. Input has to be queued before the pass that is
 * meant to handle it, and old commands have to be collected first where a test compares them.
 */
#include <algorithm>
#include <fstream>

#include "core/controls.h"
#include "platform/toolkit.h"
#include "playback/device_numbers.h"
#include "tests/app/app_fixture.h"

namespace orlina::testing {

namespace {

class Handlers : public PlayerFixture {
protected:
    // Starts a.mp3 with b.mp3 beside it, lets one pass settle the start, then throws away the
    // commands and drawings so far, so that a test sees only what its own events cause.
    void startSong() {
        addSong("a.mp3", 30000);
        addSong("b.mp3", 30000);
        startWithSong("a.mp3");
        passes(1);
        commands();
        tk().drawn.clear();
    }
    // Gives an empty string when nothing was drawn at that spot, so a missing banner shows up as a
    // failed comparison and not as a null dereference.
    std::string lastBanner() {
        const DrawnText* d = tk().lastDrawnAt(170, 1);
        return d ? d->text : "";
    }
};

TEST_F(Handlers, PauseThenPauseResumesWithBanners) {
    startSong();
    tk().queueControlEvent(PauseButton);
    passes(1);
    EXPECT_EQ(lastBanner(), " PAUSED! ");
    EXPECT_EQ(tk().lastDrawnAt(170, 1)->backRgb, Red);
    tk().queueControlEvent(PauseButton);
    passes(1);
    EXPECT_EQ(lastBanner(), " FileInfo:     ");
    auto sent = commands();
    std::vector<std::string> expected = {"pause MP3_1", "play MP3_1"};
    // The loop's own status queries are mixed in with the handlers' commands. Dropping those that
    // begin with "status" leaves a list that can be compared exactly, order included.
    sent.erase(std::remove_if(sent.begin(), sent.end(), [](const std::string& c) { return c.rfind("status", 0) == 0; }),
               sent.end());
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(state().paused, 0);
}

TEST_F(Handlers, RightClicksOnlyWhereTheHandlerTakesAnyEvent) {
    startSong();
    tk().queueControlEvent(PlayButton, EventRightClick);
    tk().queueControlEvent(PauseButton, EventDoubleClick);
    tk().queueControlEvent(ModeButton, EventRightClick);
    passes(3);
    auto sent = commands();
    // A command of any other kind would mean that the Play or Pause handler had acted on a click
    // it should ignore.
    for (const auto& c : sent) EXPECT_EQ(c.rfind("status", 0), 0u) << c;
    EXPECT_EQ(state().advancedMode, 1) << "the mode button switches on any click";
}

TEST_F(Handlers, AutoNextAndRepeatBoxesExcludeEachOtherOnlyWhenClicked) {
    startSong();
    tk().clickCheckBox(RepeatCheck);
    passes(1);
    tk().clickCheckBox(AutoNextCheck);
    passes(1);
    EXPECT_EQ(tk().state(RepeatCheck), 0);
    EXPECT_EQ(state().autoNext, 1);
    // The button ticks the Repeat box from code, which goes from 0 to 1 while Auto Next stays at
    // 1, so both end up ticked. Only a click on a box clears the other.
    tk().queueControlEvent(RepeatButton);
    passes(1);
    EXPECT_EQ(tk().state(RepeatCheck), 1);
    EXPECT_EQ(tk().state(AutoNextCheck), 1) << "setting a box from code does not uncheck the other";
    tk().queueControlEvent(AutoNextButton);
    passes(1);
    EXPECT_EQ(tk().state(AutoNextCheck), 0);
    EXPECT_EQ(state().autoNext, 0);
}

TEST_F(Handlers, RewindWithinTheFirstSecondsSendsTheRefusedPositionThenPlays) {
    startSong();
    // From 3000 the rewind step of 5000 gives -2000, which is sent as it is, without being raised
    // to 0. The play command after it keeps the song going.
    tk().setState(PositionSlider, 3000);
    tk().queueControlEvent(RewindButton);
    passes(1);
    auto sent = handlerCommands();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], "Seek MP3_1 to -2000");
    EXPECT_EQ(sent[1], "play MP3_1");
}

TEST_F(Handlers, AboutBoxSwallowsTheCloseRequestOfTheMainWindow) {
    startSong();
    tk().queueControlEvent(AboutButton);
    tk().queueControlEvent(PlayButton);
    // Both clicks and the close request are queued before the single pass, so the last two arrive
    // while the About box is waiting. The close then ends that box and not the player, which is
    // why the pass still returns true.
    tk().queueClose(MainWindow);
    EXPECT_TRUE(runPass());
    EXPECT_FALSE(tk().windowExists(AboutWindow));
    EXPECT_TRUE(tk().windowExists(MainWindow));
    EXPECT_EQ(state().quitRequested, 0);
    auto sent = commands();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "play MP3_1"), 0) << "clicks during the About box are dropped";
}

TEST_F(Handlers, LoadDialogOpensTheChosenSongAndBuildsItsPlaylist) {
    addSong("a.mp3", 30000, "Chosen");
    addSong("b.mp3", 30000);
    start("");
    passes(1);
    // The answer must be waiting before the click, because the dialog is opened and answered
    // within the pass that handles the event.
    tk().dialogAnswers.push_back((songs / "a.mp3").string());
    tk().queueControlEvent(LoadMusicButton);
    passes(1);
    ASSERT_EQ(tk().dialogs.size(), 1u);
    EXPECT_EQ(tk().dialogs[0].title, "Choose File");
    EXPECT_EQ(tk().dialogs[0].filter,
              "Media (Wave,MP3,OGG,AIF,WMA,FLAC)|*.wav;*.ogg;*.mp3;*.aif;*.wma;*.flac|Wave|*.wav|mp3|*.mp3|OGG|*.OGG|"
              "AIF|*.aif|WMA|*.wma|FLAC|*.flac|ALL|*.*");
    EXPECT_EQ(state().musicActive, 1);
    EXPECT_EQ(state().lastFolder, songs.string() + "/");
    EXPECT_EQ(std::filesystem::current_path(), songs);
    EXPECT_EQ(tk().windowTitle(MainWindow), "Playing: Chosen");
    EXPECT_EQ(state().playlistCount, 2);
    EXPECT_EQ(tk().controls.at(RepeatBSpin).max, 30000);
    // Start A may go no further than one below the limit of end B: 30000 for B gives 29999 for A.
    EXPECT_EQ(tk().controls.at(RepeatASpin).max, 29999);
}

TEST_F(Handlers, LoadDialogWithAnUnplayableFileKeepsThePlayerAndSaysSo) {
    startSong();
    std::ofstream(songs / "broken.mp3") << "x";
    tk().dialogAnswers.push_back((songs / "broken.mp3").string());
    tk().queueControlEvent(LoadMusicButton);
    passes(1);
    EXPECT_EQ(tk().text(InfoText), "Sorry can't play that song...possible Alienformat!");
    EXPECT_EQ(state().loadFailed, 1);
    // Later passes with no song could write their own notice into the same text, so the message
    // has to outlast them.
    passes(2);
    EXPECT_EQ(tk().text(InfoText), "Sorry can't play that song...possible Alienformat!")
        << "the no-song notice does not cover the failure";
}

TEST_F(Handlers, CancelledDialogKeepsFlacModeAndARightClickEndsItWithTheSound) {
    addSong("a.mp3", 30000);
    platform.sound.decodable[(songs / "x.flac").string()] = 441000;
    std::ofstream(songs / "x.flac") << "fLaC";
    startWithSong("x.flac");
    passes(1);
    ASSERT_EQ(state().flacActive, 1);
    const std::string playing = state().currentFile;
    // An empty answer is how the dialog reports that it was cancelled.
    tk().dialogAnswers.push_back("");
    tk().queueControlEvent(LoadMusicButton);
    passes(2);
    EXPECT_EQ(tk().dialogs.size(), 1u);
    EXPECT_EQ(state().flacActive, 1) << "a cancelled dialog leaves the file and its mode alone";
    EXPECT_EQ(state().currentFile, playing);
    EXPECT_TRUE(platform.sound.sounds.at(SoundNumber).playing);
    for (int c : {PlayButton, PauseButton, StopButton}) EXPECT_TRUE(tk().enabled(c)) << c;

    tk().queueControlEvent(LoadMusicButton, EventRightClick);
    passes(2);
    EXPECT_EQ(tk().dialogs.size(), 1u) << "a right click opens no dialog";
    EXPECT_EQ(state().flacActive, 0) << "a right click ends FLAC mode";
    EXPECT_FALSE(platform.sound.sounds.at(SoundNumber).playing) << "and the sound stops with it";
}

}  // namespace
}  // namespace orlina::testing
