/*
 * Runs the player against a recording device and checks the exact commands it sends when a song
 * starts, ends, stops or is skipped. A test adds songs to a folder, starts the player with one of
 * them, then acts through queued control events, checkbox clicks, list selections or media keys,
 * and runs passes of the loop so the player reacts. It then compares the recorded commands, the
 * player state and the window title. Reading the commands also empties the record, so a test reads
 * once to discard the setup before the step it measures.
 */
#include <algorithm>
#include <functional>

#include "app/control_handlers.h"
#include "app/track_loader.h"
#include "core/controls.h"
#include "platform/key_state.h"
#include "tests/app/app_fixture.h"

namespace orlina::testing {

namespace {

// The order is part of the check, and tests also index into it: 1 is the OPEN command and 3 the
// volume. The volume is on the device's scale, ten times songVolume, so a songVolume of 50 is
// expected as 500.
std::vector<std::string> startSequence(const std::string& name, int64_t volume) {
    return {"close MP3_1",
            "OPEN \"" + name + "\" Type MPEGVIDEO ALIAS MP3_1",
            "status MP3_1 length",
            "SetAudio MP3_1 volume to " + std::to_string(volume),
            "set MP3_1 Speed 1000",
            "play MP3_1"};
}

// Steps that take effect in a pass of the loop end with this mode query. The media key rows call
// pollMediaKeys directly without a pass, so they expect the bare start sequence.
std::vector<std::string> withModeCheck(std::vector<std::string> v) {
    v.push_back("status MP3_1 mode");
    return v;
}

class TrackLoader : public PlayerFixture {
protected:
    // Three playable songs a, b, c in the folder; the player started with a.mp3 at volume 50.
    void startThreeSongs() {
        addSong("a.mp3", 30000, "Alpha");
        addSong("b.mp3", 40000);
        addSong("c.mp3", 50000, "Gamma");
        startWithSong("a.mp3");
        // Half volume makes the expected 500 differ from the 1000 of full volume, so a start that
        // ignored songVolume would show.
        state().songVolume = 50;
        passes(1);
        // Discards the commands of the start itself, so the next read begins with the step under
        // test.
        commands();
    }
    // Playlist slots count from 1, which leaves 0 free to mean that the name is not in the
    // playlist. The list control counts from 0, so callers subtract 1 before selecting a row.
    int64_t slotOf(const std::string& name) {
        for (int64_t i = 1; i <= state().playlistCount; ++i)
            if (state().entries[i] == name) return i;
        return 0;
    }
};

TEST_F(TrackLoader, EachSiteSendsItsSequence) {
    startThreeSongs();
    // The listing order of the folder decides which song is next; take it from the playlist.
    auto nameAt = [&](int64_t slot) { return state().entries[slot]; };
    int64_t a = slotOf("a.mp3");
    ASSERT_GT(a, 0);
    int64_t count = state().playlistCount;
    // Wraps past the end: with 3 songs, slot 1 gives 1 % 3 + 1 = 2 and slot 3 gives 3 % 3 + 1 = 1.
    std::string afterA = nameAt(a % count + 1);
    std::string beforeA = nameAt(a == 1 ? count : a - 1);

    struct Row {
        std::string what;
        std::function<void()> act;
        std::vector<std::string> expected;
        std::string title;
    };
    // The rows run in order on one player, and each relies on the song the row before left
    // playing: next moves from a.mp3 to the song after it, previous returns, the two keys repeat
    // that, and the click then jumps to the song before a.mp3. An empty title means the title is
    // not compared. Only b.mp3 has no title tag, so the button shows the player's own name for it.
    std::vector<Row> rows = {
        {"next button", [&] { tk().queueControlEvent(NextButton); passes(1); },
         withModeCheck(startSequence(afterA, 500)), afterA == "c.mp3" ? "Playing: Gamma" : "Korvane Orlina Player V0.805"},
        {"previous button", [&] { tk().queueControlEvent(PreviousButton); passes(1); },
         withModeCheck(startSequence("a.mp3", 500)), "Playing: Alpha"},
        {"next key", [&] { platform.keys.pressedOnce.insert(VkMediaNextTrack); pollMediaKeys(); },
         startSequence(afterA, 500), ""},
        {"previous key", [&] { platform.keys.pressedOnce.insert(VkMediaPrevTrack); pollMediaKeys(); },
         startSequence("a.mp3", 500), ""},
        {"list click", [&] { tk().userSetState(PlaylistList, slotOf(beforeA) - 1); passes(1); },
         withModeCheck(startSequence(beforeA, 500)), ""},
    };
    for (auto& row : rows) {
        std::string titleBefore = tk().windowTitle(MainWindow);
        row.act();
        auto sent = handlerCommands();
        // The idle pass's position query may follow; the start sequence comes first.
        ASSERT_GE(sent.size(), row.expected.size()) << row.what;
        // Cuts off whatever follows the start sequence, so the comparison covers its commands and
        // their order only.
        sent.resize(row.expected.size());
        EXPECT_EQ(sent, row.expected) << row.what;
        if (!row.title.empty()) {
            EXPECT_EQ(tk().windowTitle(MainWindow), row.title) << row.what;
        }
        EXPECT_EQ(state().currentFile.find('/'), std::string::npos) << row.what << ": a bare name after a step";
    }
}

// Unlike the next button, which puts the player's own name in the title for an untitled song, the
// key leaves the old title. With two songs the next one is b.mp3 in either listing order.
TEST_F(TrackLoader, MediaKeyOnSongWithoutTitleKeepsTheTitleBefore) {
    addSong("a.mp3", 30000, "Alpha");
    addSong("b.mp3", 30000);
    startWithSong("a.mp3");
    passes(1);
    platform.keys.pressedOnce.insert(VkMediaNextTrack);
    pollMediaKeys();
    ASSERT_EQ(state().currentFile, "b.mp3");
    EXPECT_EQ(tk().windowTitle(MainWindow), "Playing: Alpha");
}

TEST_F(TrackLoader, ARemovedWorkingFolderKeepsTheLastFolderForTheLoadDialog) {
    startThreeSongs();
    const std::string folder = state().lastFolder;
    ASSERT_EQ(folder, songs.string() + "/");
    std::filesystem::remove_all(songs);  // the player's working folder
    tk().queueControlEvent(NextButton);
    passes(1);
    EXPECT_EQ(state().lastFolder, folder);
}

TEST_F(TrackLoader, AutoNextOnTheLastSongWrapsToTheFirst) {
    startThreeSongs();
    tk().clickCheckBox(AutoNextCheck);
    passes(1);
    // Step to the last slot of the playlist first.
    int64_t last = state().playlistCount;
    // The list row is zero-based, so the last slot, 3 of 3, is row 2.
    tk().userSetState(PlaylistList, last - 1);
    passes(1);
    ASSERT_EQ(state().currentFile, state().entries[last]);
    commands();
    platform.device.finishSong();
    passes(1);
    EXPECT_EQ(state().currentFile, state().entries[1]);
    auto sent = handlerCommands();
    // Six is the length of a full start sequence; the check also keeps the index below in range.
    ASSERT_GE(sent.size(), 6u);
    EXPECT_EQ(sent[1], "OPEN \"" + state().entries[1] + "\" Type MPEGVIDEO ALIAS MP3_1");
}

// The song made ready ahead is the one auto-next then opens; anything that may lead elsewhere at
// the end of the song drops it, and it is made ready again once only auto-next can follow.
TEST_F(TrackLoader, AutoNextPreparesTheSongItWillOpenAndDropsItWhenAnythingElseMayHappen) {
    startThreeSongs();
    // A reference to the device's own log, so entries added by later passes show up here without
    // reading it again.
    auto& prepared = platform.device.preparations;
    EXPECT_TRUE(prepared.empty()) << "prepared without Auto-next";
    tk().clickCheckBox(AutoNextCheck);
    passes(1);
    const std::string afterA = state().entries[slotOf("a.mp3") % state().playlistCount + 1];
    ASSERT_EQ(prepared, std::vector<std::string>{"prepare MP3_1 " + afterA});
    commands();
    platform.device.finishSong();
    passes(1);
    EXPECT_EQ(state().currentFile, afterA);
    EXPECT_EQ(handlerCommands().at(1), "OPEN \"" + afterA + "\" Type MPEGVIDEO ALIAS MP3_1");
    // One more pass after the song change lets the player prepare the song that follows the new
    // one.
    passes(1);
    const std::string afterThat = state().entries[slotOf(afterA) % state().playlistCount + 1];
    ASSERT_EQ(prepared.back(), "prepare MP3_1 " + afterThat);

    // Each change makes something other than plain auto-next possible at the end of the song, and
    // its undo restores the state the next row starts from. A second click on a checkbox toggles
    // it back.
    struct Row {
        std::string what;
        std::function<void()> change, undo;
    };
    std::vector<Row> rows = {
        {"Auto-next unchecked", [&] { tk().clickCheckBox(AutoNextCheck); }, [&] { tk().clickCheckBox(AutoNextCheck); }},
        {"shuffle", [&] { tk().clickCheckBox(ShuffleCheck); }, [&] { tk().clickCheckBox(ShuffleCheck); }},
        {"fade-in", [&] { state().fadeInEnabled = 1; }, [&] { state().fadeInEnabled = 0; }},
        {"Stop", [&] { tk().queueControlEvent(StopButton); }, [&] { tk().queueControlEvent(PlayButton); }},
    };
    for (auto& row : rows) {
        prepared.clear();
        row.change();
        passes(2);
        // Comparing the whole log over two passes shows that the song is dropped once and neither
        // dropped again nor prepared anew while the change lasts.
        EXPECT_EQ(prepared, std::vector<std::string>{"drop MP3_1"}) << row.what;
        row.undo();
        passes(2);
        EXPECT_EQ(prepared.back(), "prepare MP3_1 " + afterThat) << row.what << ", undone";
    }
}

TEST_F(TrackLoader, AutoNextSkipsAnUnplayableSongAndStartsTheNextOne750msIn) {
    addSong("a.mp3", 30000);
    addBrokenSong("b.mp3");
    addSong("c.mp3", 30000);
    startWithSong("a.mp3");
    tk().clickCheckBox(AutoNextCheck);
    passes(1);
    // Arrange for b.mp3 to come next, whatever the listing order.
    int64_t b = 0;
    for (int64_t i = 1; i <= state().playlistCount; ++i)
        if (state().entries[i] == "b.mp3") b = i;
    ASSERT_GT(b, 0);
    // The song before the broken one, wrapping the other way: slot 1 is preceded by the last slot.
    int64_t before = b == 1 ? state().playlistCount : b - 1;
    tk().userSetState(PlaylistList, before - 1);
    passes(1);
    std::string afterB = state().entries[b % state().playlistCount + 1];
    commands();
    platform.device.finishSong();
    passes(1);
    auto sent = commands();
    // songVolume is not lowered here as in startThreeSongs, so the volume is 1000. The seek to 750
    // sits between the speed and play commands, so playback begins there.
    std::vector<std::string> skip = {"close MP3_1",
                                     "OPEN \"" + afterB + "\" Type MPEGVIDEO ALIAS MP3_1",
                                     "status MP3_1 length",
                                     "SetAudio MP3_1 volume to 1000",
                                     "set MP3_1 Speed 1000",
                                     "Seek MP3_1 to 750",
                                     "play MP3_1",
                                     "status MP3_1 mode"};
    // Searches for the run anywhere, because the attempt on the broken song sends its own commands
    // first.
    auto it = std::search(sent.begin(), sent.end(), skip.begin(), skip.end());
    EXPECT_NE(it, sent.end()) << "the skip starts the song after the broken one at 750 ms";
    EXPECT_EQ(state().currentFile, afterB);
}

// Without Auto-next the broken song is not skipped: it stays the current file and the message
// appears in the info text.
TEST_F(TrackLoader, UnplayableSongFromNextButtonShowsTheMessage) {
    addSong("a.mp3", 30000);
    addBrokenSong("b.mp3");
    startWithSong("a.mp3");
    passes(1);
    for (int i = 0; i < 2 && state().currentFile != "b.mp3"; ++i) {
        tk().queueControlEvent(NextButton);
        passes(1);
    }
    ASSERT_EQ(state().currentFile, "b.mp3");
    EXPECT_EQ(tk().text(InfoText), "Sorry can't play that song...possible Alienformat!");
    EXPECT_EQ(state().musicActive, 1);
}

TEST_F(TrackLoader, StopWithRepeatCheckedRestartsFromTheBeginning) {
    startThreeSongs();
    tk().clickCheckBox(RepeatCheck);
    passes(1);
    tk().queueControlEvent(StopButton);
    // Gives the player passes both to handle the stop and to start the song again.
    passes(2);
    auto sent = commands();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "stop MP3_1"), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "play MP3_1 from 0"), sent.end());
    EXPECT_EQ(state().stopped, 0);
}

TEST_F(TrackLoader, EndOfSongWithoutAutoNextOrRepeatWaitsAtTheStart) {
    startThreeSongs();
    platform.device.finishSong();
    passes(1);
    auto sent = commands();
    // The two commands must be adjacent and in this order, which is why a search for the run is
    // used.
    std::vector<std::string> end = {"stop MP3_1", "Seek MP3_1 to 0"};
    EXPECT_NE(std::search(sent.begin(), sent.end(), end.begin(), end.end()), sent.end());
    EXPECT_EQ(state().stopped, 1);
    EXPECT_EQ(tk().state(PositionSlider), 0);
    tk().queueControlEvent(PlayButton);
    passes(1);
    sent = commands();
    // Being first shows that Play resumes the loaded song without closing or opening it again.
    EXPECT_EQ(sent.front(), "play MP3_1 from 0");
}

TEST_F(TrackLoader, MutedPlayerSendsVolumeZeroOnEverySiteButTheCommandLine) {
    startThreeSongs();
    tk().queueControlEvent(MuteButton);
    passes(1);
    commands();
    tk().queueControlEvent(NextButton);
    passes(1);
    auto sent = handlerCommands();
    ASSERT_GE(sent.size(), 4u);
    // Index 3 is the volume command of the start sequence. Muting sends an explicit 0, whereas a
    // songVolume of 0 without mute sends no volume command at all.
    EXPECT_EQ(sent[3], "SetAudio MP3_1 volume to 0");
}

TEST_F(TrackLoader, VolumeZeroWithoutMuteSendsNoVolumeOnNext) {
    startThreeSongs();
    const int64_t a = slotOf("a.mp3");
    ASSERT_GT(a, 0);
    const std::string afterA = state().entries[a % state().playlistCount + 1];
    // Set straight in the state, so no slider event sends a volume command of its own.
    state().songVolume = 0;
    tk().queueControlEvent(NextButton);
    passes(1);
    auto sent = commands();
    // The next song is loaded and played; only its volume command is left out.
    EXPECT_NE(std::find(sent.begin(), sent.end(), "OPEN \"" + afterA + "\" Type MPEGVIDEO ALIAS MP3_1"), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "play MP3_1"), sent.end());
    for (const auto& c : sent) EXPECT_EQ(c.find("SetAudio"), std::string::npos) << c;
}

}  // namespace
}  // namespace orlina::testing
