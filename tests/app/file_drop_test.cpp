// Files dropped onto the main window go the way of a file chosen in the Load or Load Movie
// dialog; drops are refused while a wait for the user holds the main loop.
#include <algorithm>
#include <fstream>

#include "core/controls.h"
#include "platform/file_uri.h"
#include "tests/app/app_fixture.h"

namespace orlina::testing {

namespace {

// Carries out the same load by dialog and by drop and records the effects of both, so that the two
// ways can be compared field by field.
class FileDrop : public PlayerFixture {
protected:
    // Everything a load did: the device commands, the toolkit calls and the state it left.
    struct Load {
        std::vector<std::string> commands, toolkit;
        std::string currentFile, lastFolder, info, title;
        int64_t music = 0, flac = 0, failed = 0, playlistCount = 0;
    };

    // Compares field by field, so that a failure names the part in which the two loads differ.
    static void expectSame(const Load& a, const Load& b) {
        EXPECT_EQ(a.commands, b.commands);
        EXPECT_EQ(a.toolkit, b.toolkit);
        EXPECT_EQ(a.currentFile, b.currentFile);
        EXPECT_EQ(a.lastFolder, b.lastFolder);
        EXPECT_EQ(a.info, b.info);
        EXPECT_EQ(a.title, b.title);
        EXPECT_EQ(a.music, b.music);
        EXPECT_EQ(a.flac, b.flac);
        EXPECT_EQ(a.failed, b.failed);
        EXPECT_EQ(a.playlistCount, b.playlistCount);
    }

    // Collects the effects of the load just made. It uses up the pending commands, so it must run
    // once per load, with forget() called before that load. Log lines of the file dialog are left
    // out, since only one of the two ways opens a dialog and the logs could not match otherwise.
    Load record() {
        Load l;
        l.commands = commands();
        for (const std::string& line : tk().log)
            if (line.rfind("openFileDialog", 0) != 0) l.toolkit.push_back(line);
        const PlayerState& s = state();
        l.currentFile = s.currentFile;
        l.lastFolder = s.lastFolder;
        l.info = tk().text(InfoText);
        l.title = tk().windowTitle(MainWindow);
        l.music = s.musicActive;
        l.flac = s.flacActive;
        l.failed = s.loadFailed;
        l.playlistCount = s.playlistCount;
        return l;
    }

    // Empties both records, the device commands and the toolkit log, so that the next record()
    // holds nothing from earlier loads.
    void forget() {
        commands();
        tk().clearLog();
    }

    void chooseInDialog(const std::string& path) {
        tk().dialogAnswers.push_back(path);
        tk().queueControlEvent(LoadMusicButton);
        passes(1);
    }

    // Requires the window to accept the drop, then runs a pass for the load to happen in. The
    // assertion leaves only this helper when it fails; the calling test goes on.
    void drop(const std::string& uriList) {
        ASSERT_TRUE(tk().dropOnto(MainWindow, uriList));
        passes(1);
    }

    std::string uriOf(const std::string& name) { return pathToFileUri((songs / name).string()); }
};

TEST_F(FileDrop, ADroppedFileLoadsExactlyAsTheLoadDialogsChoice) {
    addSong("a.mp3", 30000, "Base");
    addSong("my \"best\" song.mp3", 20000, "Quoted");
    addSong("caf\xE9.mp3", 10000);  // a Latin-1 name, no UTF-8
    addBrokenSong("broken.mp3");
    platform.sound.decodable[(songs / "x.flac").string()] = 441000;
    std::ofstream(songs / "x.flac") << "fLaC";
    std::filesystem::create_directories(songs / "folder");
    start("");
    passes(1);
    // These names cover quotes, a byte that is not UTF-8, the FLAC path, a song that fails to load
    // and a directory. The failing ones must match between dialog and drop just as the good ones
    // do.
    for (const std::string name : {"my \"best\" song.mp3", "caf\xE9.mp3", "x.flac", "broken.mp3", "folder"}) {
        SCOPED_TRACE(name);
        // The same song before each load, its controls settled by a pass of its own.
        chooseInDialog((songs / "a.mp3").string());
        passes(1);
        forget();
        chooseInDialog((songs / name).string());
        const Load byDialog = record();

        chooseInDialog((songs / "a.mp3").string());
        passes(1);
        forget();
        drop(uriOf(name) + "\r\n");
        const Load byDrop = record();
        expectSame(byDrop, byDialog);
        // Holds for broken.mp3 and the directory too: the path is taken over as the current file
        // even when the load fails.
        EXPECT_EQ(byDrop.currentFile, (songs / name).string());
        // The three are a.mp3, the song itself by dialog, and a.mp3 again before the drop.
        // Clearing the list at the end of the round keeps the count at three for the next name.
        EXPECT_EQ(tk().dialogs.size(), 3u) << "the drop opened no dialog";
        tk().dialogs.clear();
    }
}

TEST_F(FileDrop, TheFirstEntryOfTheListIsTaken) {
    addSong("a.mp3", 30000);
    addSong("b.mp3", 30000);
    start("");
    passes(1);
    // The comment line and the blank line are skipped, so b.mp3 is the first real entry. It is put
    // before a.mp3 so that taking the last entry, or the first by name, would fail.
    drop("# dragged from a file manager\r\n\r\n" + uriOf("b.mp3") + "\r\n" + uriOf("a.mp3") + "\r\n");
    EXPECT_EQ(state().currentFile, (songs / "b.mp3").string());
    EXPECT_EQ(state().musicActive, 1);
    EXPECT_TRUE(tk().dialogs.empty());
}

TEST_F(FileDrop, APlainAbsolutePathIsTakenAsItsFile) {
    addSong("a.mp3", 30000);
    addSong("b c.mp3", 30000);
    start("");
    passes(1);
    // Here the path has no scheme, its space is not escaped, and the line ends in a bare newline
    // instead of the carriage return and newline used for the URI lists.
    drop((songs / "b c.mp3").string() + "\n");
    EXPECT_EQ(state().currentFile, (songs / "b c.mp3").string());
    EXPECT_EQ(state().musicActive, 1);
    EXPECT_TRUE(tk().dialogs.empty());
}

TEST_F(FileDrop, AMovieLoadsAsTheLoadMovieDialogsChoice) {
    addSong("a.mp3", 30000);
    // The ending is in capitals, so the choice between song and movie must not depend on its case.
    const std::string movie = (songs / "Clip.AVI").string();
    platform.movie.loadable[movie] = {};
    std::ofstream(movie) << "RIFF";
    startWithSong("a.mp3");
    passes(1);
    drop(pathToFileUri(movie) + "\r\n");
    EXPECT_EQ(state().movieActive, 1);
    EXPECT_EQ(state().movieFile, movie);
    EXPECT_EQ(state().musicActive, 0) << "the song made way for the movie";
    EXPECT_TRUE(tk().windowExists(MovieWindow));
    EXPECT_TRUE(tk().dialogs.empty());
}

TEST_F(FileDrop, AnEntryThatNamesNoLocalFileIsRefusedWithTheUnplayableMessage) {
    addSong("a.mp3", 30000);
    // The entries fail for different reasons: another scheme, a foreign host, an escape whose
    // digits are not hexadecimal, and text that is neither a URI nor an absolute path.
    for (const std::string entry : {"http://example.org/a.mp3", "file://otherhost/a.mp3", "file:///a%zz.mp3",
                                    "just some dragged text"}) {
        SCOPED_TRACE(entry);
        startWithSong("a.mp3");
        passes(1);
        forget();
        drop(entry + "\n");
        passes(2);
        EXPECT_EQ(tk().text(InfoText), "Sorry can't play that song...possible Alienformat!");
        EXPECT_EQ(state().musicActive, 1) << "the song plays on";
        // A refused entry does not count as a failed load. An unplayable file chosen in the dialog
        // does set this flag, even though the message is the same.
        EXPECT_EQ(state().loadFailed, 0);
        const auto sent = commands();
        // The song channel must not be closed: the entry has to be turned down before the playing
        // song is given up for it.
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "close MP3_1"), 0);
    }
    // With nothing loaded the message stays, as after an unplayable file from the dialog.
    start("");
    passes(1);
    drop("http://example.org/a.mp3\r\n");
    passes(2);
    EXPECT_EQ(tk().text(InfoText), "Sorry can't play that song...possible Alienformat!");
}

TEST_F(FileDrop, AListWithoutEntriesDoesNothing) {
    addSong("a.mp3", 30000);
    startWithSong("a.mp3");
    passes(1);
    const std::string info = tk().text(InfoText);
    forget();
    // The window accepts the drop, but with nothing except a comment and a blank line there is
    // neither a load nor the unplayable message. That sets it apart from a list whose entry names
    // no local file.
    drop("# only a comment\r\n\r\n");
    EXPECT_EQ(tk().text(InfoText), info);
    EXPECT_EQ(state().currentFile, (songs / "a.mp3").string());
}

TEST_F(FileDrop, OnlyTheMainWindowTakesDropsAndNotWhileTheLoopIsHeld) {
    addSong("a.mp3", 30000);
    start("");
    passes(1);
    const std::string list = uriOf("a.mp3") + "\r\n";
    EXPECT_FALSE(tk().dropOnto(AboutWindow, list));
    EXPECT_FALSE(tk().dropOnto(MovieWindow, list));
    for (const char* wait : {"the About box", "the file dialog", "the message box"}) {
        // The hold lasts as long as this object, so it ends with each turn of the loop and the
        // next wait starts from a free main loop.
        HeldLoop held(wait);
        EXPECT_FALSE(tk().dropOnto(MainWindow, list)) << wait;
    }
    // Gives a drop that was wrongly kept the chance to load, which the next check would reveal.
    passes(2);
    EXPECT_EQ(state().musicActive, 0) << "a refused drop is not carried out later";
    EXPECT_TRUE(tk().dropOnto(MainWindow, list)) << "after the wait drops are taken again";
}

}  // namespace
}  // namespace orlina::testing
