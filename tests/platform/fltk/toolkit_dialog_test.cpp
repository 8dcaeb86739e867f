// The open-file dialog and the message box, answered with xdotool as a user would; and the
// player's filter texts in FLTK's form.
#include <gtest/gtest.h>

#include <FL/filename.H>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/controls.h"
#include "platform/fltk/fltk_file_filter.h"
#include "platform/fltk/fltk_toolkit.h"
#include "platform/toolkit.h"
#include "tests/platform/fltk/toolkit_gui_support.h"

namespace orlina::testing {
namespace {

TEST(FileFilterTest, PipeFiltersBecomeFltkFilters) {
    struct Case {
        const char* player;
        const char* fltk;
    } cases[] = {
        {"Music|*.mp3;*.wav;*.ogg", "Music\t*.{mp3,wav,ogg}"},
        {"Music|*.mp3|FLAC|*.flac", "Music\t*.mp3\nFLAC\t*.flac"},
        {"Movies (AVI, MPEG)|*.avi;*.mpg|All files|*.*", "Movies (AVI, MPEG)\t*.{avi,mpg}\nAll files\t*.*"},
        {"Mixed|song*.mp3;*.wav", "Mixed\t{song*.mp3,*.wav}"},
        {"Trailing|*.mp3|", "Trailing\t*.mp3"},
        {"No pattern", "No pattern\t*"},
        {"Tab\tin name|*.a", "Tab in name\t*.a"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(fltk::fileFilter(c.player), c.fltk) << c.player;
}

TEST(FileFilterTest, PatternsIgnoreLetterCase) {
    // The dialogs match names with fl_filename_match: SONG.MP3 is a song like song.mp3.
    const std::string music = fltk::fileFilter("Music|*.mp3;*.wav").substr(6);
    for (const char* name : {"song.mp3", "SONG.MP3", "Song.Wav"}) EXPECT_TRUE(fl_filename_match(name, music.c_str())) << name;
    for (const char* name : {"song.mp4", "notes.txt", "mp3"}) EXPECT_FALSE(fl_filename_match(name, music.c_str())) << name;
}

class ToolkitDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(displayAvailable());
        // GTK keeps a list of recent files in the (private) home folder.
        const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "/tmp";
        std::system(("mkdir -p '" + home + "/.local/share'").c_str());
        folder = home + "/dialog-songs";
        mkdir(folder.c_str(), 0700);
        for (const char* name : {"song.mp3", "LOUD.MP3", "notes.txt"}) std::ofstream(folder + "/" + name) << "x";
        ASSERT_TRUE(tk.openWindow(MainWindow, 100, 100, 300, 100, "main", StyleCaption));
    }

    // Answers the window titled `title`, once it shows, with one xdotool run per step ("type"
    // takes everything after it as text).
    std::thread answer(const std::string& title, std::vector<std::string> steps) {
        return std::thread([this, title, steps] {
            found = xdotool("search --sync --onlyvisible --name '^" + title + "$' sleep 0.5");
            if (!found) return;
            for (const std::string& step : steps) xdotool(step);
        });
    }

    FltkToolkit tk;
    std::string folder;
    bool found = false;
};

TEST_F(ToolkitDialogTest, ChosenFileIsReturned) {
    // Typing a path that begins with "/" opens the dialog's location field.
    std::thread hand = answer("Load Music", {"type --delay 20 '" + folder + "/LOUD.MP3'", "sleep 0.5 key Return"});
    const std::string chosen = tk.openFileDialog("Load Music", folder + "/", "Music|*.mp3;*.wav|All|*.*", 0);
    hand.join();
    EXPECT_TRUE(found) << "the dialog showed with its title";
    EXPECT_EQ(chosen, folder + "/LOUD.MP3");
}

TEST_F(ToolkitDialogTest, CancelledDialogReturnsNothing) {
    std::thread hand = answer("Load Movie", {"key Escape"});
    const std::string chosen = tk.openFileDialog("Load Movie", folder, "Movies|*.avi;*.mpg", 0);
    hand.join();
    EXPECT_TRUE(found);
    EXPECT_EQ(chosen, "");
}

TEST_F(ToolkitDialogTest, MessageBoxWaitsForItsButton) {
    std::thread hand = answer("Error", {"key Return"});
    tk.messageBox("Error", "Movie could not be loaded!\rtry@another one");
    hand.join();
    EXPECT_TRUE(found) << "the message box showed with its title";
}

}  // namespace
}  // namespace orlina::testing
