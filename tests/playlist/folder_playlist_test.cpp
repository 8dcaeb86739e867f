/*
 * Tests how the playlist is built from a folder of songs. Each folder test fills a scratch folder,
 * makes it the working folder and calls buildPlaylist() with the name of the playing song. That
 * name supplies only the file type, while the files come from the working folder. The result is
 * checked in three places that must agree: the entry table and count in the player state, the
 * visible list, and the count drawn in the main window. The order of names is also tested by
 * itself through listsBefore().
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "core/controls.h"
#include "core/player_state.h"
#include "platform/toolkit.h"
#include "playlist/name_order.h"
#include "playlist/playlist.h"
#include "tests/doubles/simple_doubles.h"
#include "tests/fixtures/scratch_folder.h"

namespace orlina {
namespace {

using testing::ScratchFolder;
using testing::TestPlatform;
using testing::WorkingFolder;

class FolderPlaylist : public ::testing::Test {
protected:
    void SetUp() override {
        resetPlayerState();
        tk.openWindow(MainWindow, 0, 0, 800, 400, "", 0);
        tk.createList(PlaylistList, 0, 0, 300, 200);
    }
    // Songs start at slot 1 and slot 0 stays empty, so the copy skips one. Slots after
    // playlistCount are left out, which is why a test for stale names has to look at the table
    // itself.
    std::vector<std::string> entries() const {
        const PlayerState& s = state();
        return {s.entries.begin() + 1, s.entries.begin() + 1 + s.playlistCount};
    }
    std::vector<std::string> listItems() { return tk.controls[PlaylistList].items; }
    void touch(std::initializer_list<std::string> names) {
        for (const auto& n : names) folder.write(n, "x");
    }

    // tk refers into platform, so platform has to be declared before it.
    TestPlatform platform;
    testing::ToolkitDouble& tk = platform.toolkit;
    ScratchFolder folder;
};

TEST_F(FolderPlaylist, CollectsFilesOfTheCurrentSongsType) {
    // Only the last extension counts: "x.mp3.bak" is not an mp3, and "mp3" has no dot and so no
    // extension.
    touch({"a.mp3", "b.mp3", "c.wav", "notes.txt", "mp3", "x.mp3.bak"});
    // A folder with a fitting name must not be taken for a song.
    folder.makeFolder("d.mp3");
    WorkingFolder here(folder.path());
    buildPlaylist(folder / "a.mp3");
    EXPECT_EQ(state().playlistCount, 2);
    EXPECT_EQ(entries(), (std::vector<std::string>{"a.mp3", "b.mp3"}));
    EXPECT_EQ(state().lastFolder, folder.path() + "/");
    EXPECT_EQ(state().entries[0], "");
    const auto* count = tk.lastDrawnAt(610, 0);
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->window, MainWindow);
    EXPECT_EQ(count->text, "Playlist Entries:2");
    EXPECT_EQ(count->font, 5);
    EXPECT_EQ(count->textRgb, Blue);
    EXPECT_EQ(count->backRgb, WindowGrey);
    EXPECT_EQ(listItems(), entries());

    buildPlaylist("c.wav");
    EXPECT_EQ(entries(), std::vector<std::string>{"c.wav"});
    EXPECT_EQ(tk.lastDrawnAt(610, 0)->text, "Playlist Entries:1");
    // The second build finds one song where the first found two, so slot 2 has to be cleared and
    // not just left behind the count.
    EXPECT_EQ(state().entries[2], "") << "a slot of the earlier build kept a name";
}

TEST_F(FolderPlaylist, ExtensionsMatchWithoutRegardToCase) {
    touch({"a.mp3", "A.MP3", "b.Mp3", "c.mP3x"});
    WorkingFolder here(folder.path());
    // The third path lies in a folder that does not exist, yet the same three songs are found,
    // because only its extension is used.
    for (const char* playing : {"a.mp3", "A.MP3", "/elsewhere/Some.Mp3"}) {
        buildPlaylist(playing);
        EXPECT_EQ(entries(), (std::vector<std::string>{"A.MP3", "a.mp3", "b.Mp3"})) << playing;
    }
}

TEST_F(FolderPlaylist, WhichSongTypesCollect) {
    // One file of each type, so a type that is collected gives a count of 1 and the others give 0
    // although a file of that type is there.
    touch({"s.mp3", "s.ogg", "s.wav", "s.aif", "s.wma", "s.flac", "s.mp2", "s.aiff", "s.avi", "s"});
    WorkingFolder here(folder.path());
    struct Case {
        const char* playing;
        int64_t count;
    } cases[] = {
        {"s.mp3", 1}, {"s.ogg", 1}, {"s.WAV", 1}, {"s.aif", 1}, {"s.wma", 1}, {"s.flac", 1},
        {"s.mp2", 0}, {"s.aiff", 0}, {"s.avi", 0}, {"s", 0}, {"", 0},
        {"song.mp3/x", 0},  // a separator after the dot: no extension
        {"my.mp3 song", 0},  // a space after the dot
        {".mp3", 0},  // a dot that begins the name
        {"dir/.mp3", 0},
        {"a.b.mp3", 1},
    };
    for (const Case& c : cases) {
        buildPlaylist(c.playing);
        EXPECT_EQ(state().playlistCount, c.count) << c.playing;
        EXPECT_EQ(tk.lastDrawnAt(610, 0)->text, "Playlist Entries:" + std::to_string(c.count));
    }
}

// The whole folder is read and ordered before the table is filled: the songs kept are the first
// 1024 by name, whatever order the file system lists them in.
TEST_F(FolderPlaylist, KeepsTheFirst1024ByName) {
    WorkingFolder here(folder.path());
    // Created from the highest number down, to make it less likely that the order on disk happens
    // to be the wanted one.
    for (int i = 4999; i >= 0; --i) folder.write("song" + std::to_string(i) + ".mp3", "");
    buildPlaylist("song1.mp3");
    EXPECT_EQ(state().playlistCount, 1024);
    // 1024 songs and the empty slot 0.
    EXPECT_EQ(state().entries.size(), 1025u);
    std::vector<std::string> first;
    for (int i = 0; i < 1024; ++i) first.push_back("song" + std::to_string(i) + ".mp3");
    EXPECT_EQ(entries(), first);
    EXPECT_EQ(listItems(), first);
    EXPECT_EQ(tk.lastDrawnAt(610, 0)->text, "Playlist Entries:1024");
}

TEST(NameOrder, ListsLikeAFileManager) {
    // Each row: the first name lists before the second.
    const std::pair<std::string, std::string> before[] = {
        {"Track 2.mp3", "Track 10.mp3"},   // digit runs by value
        {"Track 9.mp3", "track 10.mp3"},   // case ignored before the value decides
        {"a.mp3", "B.mp3"},                // case ignored
        {"Track 03.mp3", "Track 3.mp3"},   // equal value: bytes decide
        {"Track 3.mp3", "track 3.mp3"},    // equal but for case: bytes decide ('T' < 't')
        {"A.MP3", "a.mp3"},
        {"x.mp3", "x1.mp3"},               // a name that is the start of another
        {"99999999999999999999999.mp3", "100000000000000000000000.mp3"},  // beyond 64 bits
        {"disc1 track9.mp3", "disc1 track10.mp3"},
        {"disc2 track1.mp3", "disc10 track1.mp3"},
        {"1.mp3", "a.mp3"},                // digits before letters, as in bytes
        {"z.mp3", "\xC3\xA9.mp3"},           // bytes above ASCII after letters
    };
    // Check both directions, and a name against itself below. Sorting needs an order in which two
    // names never both come first and no name comes before itself.
    for (const auto& [a, b] : before) {
        EXPECT_TRUE(listsBefore(a, b)) << a << " | " << b;
        EXPECT_FALSE(listsBefore(b, a)) << b << " | " << a;
    }
    EXPECT_FALSE(listsBefore("same.mp3", "same.mp3"));
}

TEST_F(FolderPlaylist, AlbumPlaysInNameOrder) {
    touch({"Track 10.mp3", "Track 3.mp3", "track 3.MP3", "Track 2.mp3", "Track 1.mp3", "Track 03.mp3"});
    WorkingFolder here(folder.path());
    buildPlaylist("Track 1.mp3");
    // The three names with the value 3 are split by their bytes: '0' comes before '3', so "Track
    // 03" leads, and 'T' comes before 't'.
    const std::vector<std::string> album = {"Track 1.mp3",  "Track 2.mp3", "Track 03.mp3",
                                            "Track 3.mp3",  "track 3.MP3", "Track 10.mp3"};
    EXPECT_EQ(entries(), album);
    EXPECT_EQ(listItems(), album);
}

TEST_F(FolderPlaylist, OddNamesAreKeptByteForByte) {
    // The byte E9 alone is not valid UTF-8, which shows that names are not decoded or repaired on
    // their way into the table.
    const std::set<std::string> odd = {"with space.mp3", "it's \"quoted\".mp3", "line\nbreak.mp3", "caf\xE9.mp3",
                                       "back\\slash.mp3", "-dash.mp3", "*.mp3"};
    for (const auto& n : odd) folder.write(n, "");
    WorkingFolder here(folder.path());
    buildPlaylist("with space.mp3");
    const std::vector<std::string> names = {"*.mp3", "-dash.mp3", "back\\slash.mp3", "caf\xE9.mp3",
                                            "it's \"quoted\".mp3", "line\nbreak.mp3", "with space.mp3"};
    EXPECT_EQ(entries(), names);
    std::vector<std::string> items = listItems();
    ASSERT_EQ(items.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        // Only the visible list shows a sign for the line break. The entry keeps the real byte,
        // because it must still name the file on disk.
        if (names[i] == "line\nbreak.mp3") EXPECT_EQ(items[i], "line\u21B5break.mp3");
        else EXPECT_EQ(items[i], names[i]);
    }
}

TEST_F(FolderPlaylist, SymbolicLinksCountByWhatTheyPointAt) {
    touch({"real.mp3"});
    folder.makeFolder("sub");
    // The link targets are relative and are resolved from the folder that holds the link.
    std::filesystem::create_symlink("real.mp3", folder / "link.mp3");
    std::filesystem::create_symlink("sub", folder / "dirlink.mp3");
    std::filesystem::create_symlink("missing", folder / "dangling.mp3");
    // A pipe has a song's name but is not a regular file. It must be left out, since opening one
    // to read can wait for a writer without end.
    ASSERT_EQ(mkfifo((folder / "pipe.mp3").c_str(), 0600), 0);
    WorkingFolder here(folder.path());
    buildPlaylist("real.mp3");
    EXPECT_EQ(entries(), (std::vector<std::string>{"link.mp3", "real.mp3"}));
}

TEST_F(FolderPlaylist, ListIsRefilledOnlyWhenItWouldShowOtherSongs) {
    touch({"a.mp3", "b.mp3", "c.wav"});
    WorkingFolder here(folder.path());
    // Each refill clears the list first, so the clearList entries in the log count the refills.
    auto fills = [&] { return std::count(tk.log.begin(), tk.log.end(), "clearList " + std::to_string(PlaylistList)); };

    buildPlaylist("a.mp3");
    EXPECT_EQ(fills(), 1);
    EXPECT_EQ(state().listedFolder, folder.path() + "/");
    buildPlaylist("b.mp3");  // a step within the folder moves only the highlight
    EXPECT_EQ(fills(), 1);
    buildPlaylist("c.wav");  // another type in the same folder: the list follows
    EXPECT_EQ(fills(), 2);
    EXPECT_EQ(listItems(), std::vector<std::string>{"c.wav"});
    touch({"d.wav"});        // a song added to the folder shows at the next step
    buildPlaylist("c.wav");
    EXPECT_EQ(fills(), 3);
    EXPECT_EQ(listItems(), entries());
}

TEST_F(FolderPlaylist, BuildWithoutSongsEmptiesTheList) {
    touch({"a.mp3"});
    ScratchFolder other;
    other.write("x.ogg", "");
    {
        // The block ends the first working folder before the second one is made.
        WorkingFolder here(folder.path());
        buildPlaylist("a.mp3");
    }
    ASSERT_EQ(listItems().size(), 1u);
    WorkingFolder there(other.path());
    buildPlaylist("a.mp3");
    EXPECT_EQ(state().playlistCount, 0);
    EXPECT_TRUE(listItems().empty());
    EXPECT_EQ(state().listedFolder, "");
    EXPECT_EQ(state().lastFolder, other.path() + "/");
    buildPlaylist("x.ogg");  // another folder: the list shows its songs
    EXPECT_EQ(listItems(), std::vector<std::string>{"x.ogg"});
    EXPECT_EQ(state().listedFolder, other.path() + "/");
}

TEST_F(FolderPlaylist, HighlightsTheCurrentSlot) {
    touch({"a.mp3", "b.mp3", "c.mp3"});
    WorkingFolder here(folder.path());
    state().currentIndex = 3;
    buildPlaylist("a.mp3");
    // Slots count from 1 and list rows from 0, so slot 3 is row 2.
    EXPECT_EQ(tk.state(PlaylistList), 2);
    EXPECT_EQ(state().currentIndex, 3) << "a build does not move the current slot";
}

// The folder cannot be listed: no descriptor is left to open it with (this holds for root too,
// who reads folders of any mode).
TEST_F(FolderPlaylist, UnreadableFolderLeavesTheListAlone) {
    touch({"a.mp3"});
    WorkingFolder here(folder.path());
    buildPlaylist("a.mp3");
    tk.drawn.clear();
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    // dup() returns the lowest free descriptor number. With the soft limit set to that number a
    // new descriptor has nowhere to go: if 3 is free, a limit of 3 allows only 0 to 2. Files that
    // are already open keep working.
    int lowest = dup(0);
    ASSERT_GE(lowest, 0);
    close(lowest);
    rlimit none = saved;
    none.rlim_cur = static_cast<rlim_t>(lowest);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    buildPlaylist("a.mp3");
    // Restore the limit before the first check, so that the checks and the clean-up can open files
    // again.
    setrlimit(RLIMIT_NOFILE, &saved);
    // The count drops to 0, but the list and the drawn count stay as they were, unlike a folder
    // that can be read and has no fitting songs.
    EXPECT_EQ(state().playlistCount, 0);
    EXPECT_TRUE(tk.drawn.empty());
    EXPECT_EQ(listItems(), std::vector<std::string>{"a.mp3"});
}

TEST_F(FolderPlaylist, RemovedWorkingFolderGivesNoSongs) {
    touch({"a.mp3"});
    ScratchFolder gone;
    std::string goneFolder = gone.path();
    WorkingFolder here(folder.path());
    buildPlaylist("a.mp3");
    {
        WorkingFolder inGone(goneFolder);
        // Removed while it is the working folder, so the process stands in a folder that no longer
        // has a path.
        std::filesystem::remove(goneFolder);
        buildPlaylist("a.mp3");
        EXPECT_EQ(state().playlistCount, 0);
        EXPECT_EQ(state().lastFolder, folder.path() + "/") << "the last readable folder stays for the load dialog";
    }
}

}  // namespace
}  // namespace orlina
