// Resuming the last song on the doubles: the song, its folder and its place kept at exit, and
// opened paused at that place by the next start that names no file; a file on the command line
// wins, and a kept song that is gone is forgotten without a word.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/controls.h"
#include "core/player_options.h"
#include "settings/options_file.h"
#include "tests/app/app_fixture.h"

namespace orlina::testing {

namespace {

// Each test writes an options file, starts the player on the doubles and reads back the commands
// the device received, the player's state or the file left behind. Both songs last 60000 ms, so
// the kept place of 12345 lies well inside them.
class Resume : public PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        options() = PlayerOptions{};
        resumeRecord() = ResumeRecord{};
        storeSettings(80);
        addSong("a.mp3", 60000);
        addSong("b.mp3", 60000);
    }
    void TearDown() override {
        options() = PlayerOptions{};
        resumeRecord() = ResumeRecord{};
        PlayerFixture::TearDown();
    }
    std::string optionsFile() const { return (root / "config" / "DI3Vavadi" / "options").string(); }
    // Replaces the whole file. The temporary stream closes at the end of the statement, so the
    // text is on disk before the player starts.
    void writeOptionsFile(const std::string& text) { std::ofstream(optionsFile()) << text; }
    std::string fileText() const {
        std::ifstream in(optionsFile());
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Builds the lines of a kept song with the option switched on; the folder ends in a slash, as
    // it does when the player writes it.
    std::string keptFor(const std::string& file, int64_t ms) {
        return "resume=1\nresume_file=" + file + "\nresume_folder=" + songs.string() + "/\nresume_position_ms=" +
               std::to_string(ms) + "\n";
    }
    // Starts as the program does; returns what start-up said on stderr.
    std::string startQuietly(const std::string& argument) {
        ::testing::internal::CaptureStderr();
        start(argument);
        return ::testing::internal::GetCapturedStderr();
    }
    // Matches only at the start of a command, so "play" covers every command that begins with it,
    // whatever follows.
    bool sent(const std::vector<std::string>& commands, const std::string& prefix) {
        return std::any_of(commands.begin(), commands.end(),
                           [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    }
};

TEST_F(Resume, ExitKeepsTheSongItsFolderAndItsPlaceOnlyWhileTheOptionIsOn) {
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "on" : "off");
        writeOptionsFile(on ? "resume=1\n" : "resume=0\n");
        startQuietly((songs / "a.mp3").string());
        passes(2);
        // Moves the double's song to a known place, which shutDown must then write. The double
        // keys its aliases in lower case, though the commands say MP3_1; at() throws if the song
        // was never opened.
        platform.device.aliases.at("mp3_1").position = 12345;
        shutDown();
        // Read only after shutDown, because the song and its place are kept at exit.
        const std::string text = fileText();
        if (on) {
            EXPECT_NE(text.find("resume_file=" + (songs / "a.mp3").string() + "\n"), std::string::npos) << text;
            EXPECT_NE(text.find("resume_folder=" + songs.string() + "/\n"), std::string::npos) << text;
            EXPECT_NE(text.find("resume_position_ms=12345\n"), std::string::npos) << text;
        } else {
            EXPECT_EQ(text.find("resume_file"), std::string::npos) << text;
        }
    }
}

TEST_F(Resume, NextStartWithoutAFileOpensTheSongPausedAtItsPlace) {
    writeOptionsFile(keptFor((songs / "a.mp3").string(), 12345));
    startQuietly("");
    // Taken before any pass runs, so these commands come from start-up alone.
    const auto atStart = commands();
    EXPECT_TRUE(sent(atStart, "OPEN \"" + (songs / "a.mp3").string() + "\"")) << ::testing::PrintToString(atStart);
    EXPECT_TRUE(sent(atStart, "Seek MP3_1 to 12345"));
    EXPECT_TRUE(sent(atStart, "pause MP3_1"));
    EXPECT_FALSE(sent(atStart, "play")) << "not a moment of it is heard";
    passes(2);
    const PlayerState& s = state();
    EXPECT_EQ(s.musicActive, 1);
    EXPECT_EQ(s.paused, 1);
    EXPECT_EQ(platform.device.aliases.at("mp3_1").mode, "paused");
    EXPECT_FALSE(sent(commands(), "play")) << "the passes leave it paused: no auto-next or end of song";
    // The controls of a paused song: enabled, the slider at the place, the banner and the list.
    for (int c : {PlayButton, PauseButton, StopButton, PositionSlider}) EXPECT_TRUE(tk().enabled(c)) << c;
    EXPECT_EQ(tk().state(PositionSlider), 12345);
    EXPECT_NE(s.playlistCount, 0);
    bool bannerPaused = false;
    // The banner may be any one of the drawn texts, so the results are gathered with |=. The
    // spaces belong to the text compared.
    for (const DrawnText& d : tk().drawn) bannerPaused |= d.text == " PAUSED! ";
    EXPECT_TRUE(bannerPaused);

    // Pause (or Play) goes on from the place.
    tk().queueControlEvent(PauseButton);
    passes(1);
    const auto resumed = handlerCommands();
    EXPECT_TRUE(sent(resumed, "play MP3_1")) << ::testing::PrintToString(resumed);
    // The check above would also accept a play command that names a starting place, so this one
    // rules it out: the song must go on from where the device stands.
    EXPECT_FALSE(sent(resumed, "play MP3_1 from"));
    EXPECT_EQ(platform.device.aliases.at("mp3_1").position, 12345);
}

TEST_F(Resume, FileOnTheCommandLineWins) {
    writeOptionsFile(keptFor((songs / "a.mp3").string(), 12345));
    startQuietly((songs / "b.mp3").string());
    const auto atStart = commands();
    EXPECT_TRUE(sent(atStart, "OPEN \"" + (songs / "b.mp3").string() + "\""));
    EXPECT_FALSE(sent(atStart, "OPEN \"" + (songs / "a.mp3").string() + "\""));
    // The kept place belongs to a.mp3 and must not be applied to the song named on the command
    // line.
    EXPECT_FALSE(sent(atStart, "Seek MP3_1 to 12345"));
    passes(1);
    EXPECT_EQ(state().paused, 0);
}

// Covers three ways a kept song can fail to open: no such file, a folder with a song's name, and a
// file that is there but broken. Each name gets its own options file and its own start.
TEST_F(Resume, KeptSongThatIsGoneIsForgottenSilently) {
    addBrokenSong("broken.mp3");
    std::filesystem::create_directory(songs / "folder.mp3");
    for (const char* name : {"gone.mp3", "folder.mp3", "broken.mp3"}) {
        SCOPED_TRACE(name);
        writeOptionsFile("notify=1\n" + keptFor((songs / name).string(), 12345));
        const std::string said = startQuietly("");
        EXPECT_EQ(said, "");
        EXPECT_FALSE(sent(commands(), "Seek")) << "no song is opened at a place";
        passes(1);
        EXPECT_EQ(state().musicActive, 0);
        const std::string text = fileText();
        // The underscore matters: it matches the keys for the file, folder and position but not
        // "resume=1", which is allowed to stay.
        EXPECT_EQ(text.find("resume_"), std::string::npos) << text;
        EXPECT_NE(text.find("notify=1"), std::string::npos) << "the rest of the file stays";
        EXPECT_TRUE(options().resumeLastSong) << "the option itself stays on";
        // Ends this run before the next name's options file is written and the player starts
        // again.
        shutDown();
    }
}

}  // namespace
}  // namespace orlina::testing
