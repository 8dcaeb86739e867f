// The options file on real files in a private folder: files that are missing, damaged in whole
// or in one value, lines of others kept in their place, values that come back as written, and
// writes that never leave half a file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "core/player_options.h"
#include "core/player_state.h"
#include "settings/options_file.h"
#include "tests/fixtures/scratch_folder.h"

namespace orlina {
namespace {

namespace fs = std::filesystem;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> entriesOf(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

class OptionsFile : public ::testing::Test {
protected:
    void SetUp() override { useFolder("DI3Vavadi"); }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(folder, fs::perms::owner_all, ignored);
        resetPlayerState();
        options() = PlayerOptions{};
        resumeRecord() = ResumeRecord{};
    }
    void useFolder(const std::string& name) {
        folder = scratch.path() + "/" + name + "/";
        fs::create_directories(folder);
        state().settingsFolder = folder;
        file = folder + OptionsFileName;
    }
    void writeRaw(const std::string& bytes) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // Loads the file and returns what the loader said on stderr.
    std::string load() {
        ::testing::internal::CaptureStderr();
        loadOptions();
        return ::testing::internal::GetCapturedStderr();
    }
    void expectDefaults() {
        const PlayerOptions& o = options();
        EXPECT_EQ(o.replayGain, ReplayGainMode::Off);
        EXPECT_TRUE(o.preventClipping);
        EXPECT_EQ(o.outputSink, "");
        EXPECT_FALSE(o.resumeLastSong);
        EXPECT_FALSE(o.notifyOnSongChange);
        EXPECT_EQ(resumeRecord().file, "");
    }
    // Every option away from its default, as a file left by an earlier run would hold them.
    void setEveryOption() {
        options().replayGain = ReplayGainMode::Track;
        options().preventClipping = false;
        options().outputSink = "alsa_output.usb-DAC.analog-stereo";
        options().resumeLastSong = true;
        options().notifyOnSongChange = true;
    }

    orlina::testing::ScratchFolder scratch;
    std::string folder, file;
};

// Whatever is under the name and cannot be read as our text gives the defaults and one line.
TEST_F(OptionsFile, MissingOrDamagedFileGivesEveryDefaultAndSaysSoOnce) {
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* said;
    } cases[] = {
        {"missing", [] {}, "no options file"},
        {"zero bytes inside", [this] { writeRaw(std::string("replaygain=track\n\0\x01\x02", 20)); },
         "cannot be read"},
        {"a folder under the name", [this] { fs::create_directory(file); }, "cannot be read"},
        {"far too large", [this] { writeRaw("notify=1\n" + std::string(100 * 1024, 'x')); },
         "cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        fs::remove_all(file, ignored);
        setEveryOption();
        c.make();
        const std::string said = load();
        expectDefaults();
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
}

// A value that does not parse loses only its own option.
TEST_F(OptionsFile, ValueThatDoesNotParseGivesThatOptionItsDefaultOnly) {
    struct Case {
        const char* line;
        const char* key;
    } cases[] = {
        {"replaygain=loud", "replaygain"},     {"replaygain=", "replaygain"},
        {"replaygain=Track", "replaygain"},    {"prevent_clipping=yes", "prevent_clipping"},
        {"resume=2", "resume"},                {"notify=", "notify"},
        {"resume_position_ms=-5", "resume_position_ms"}, {"resume_position_ms=12x", "resume_position_ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        writeRaw(std::string("replaygain=album\nprevent_clipping=0\nresume=1\nnotify=1\nresume_file=/m/a.mp3\n"
                             "resume_position_ms=4000\n") +
                 c.line + "\n");
        const std::string said = load();
        EXPECT_NE(said.find(c.key), std::string::npos) << said;
        const std::string key = c.key;
        const PlayerOptions& o = options();
        EXPECT_EQ(o.replayGain, key == "replaygain" ? ReplayGainMode::Off : ReplayGainMode::Album);
        EXPECT_EQ(o.preventClipping, key == "prevent_clipping");
        EXPECT_EQ(o.resumeLastSong, key != "resume");
        EXPECT_EQ(o.notifyOnSongChange, key != "notify");
        EXPECT_EQ(resumeRecord().file, "/m/a.mp3");
    }
}

TEST_F(OptionsFile, LinesOfOthersStayInTheirPlaceAndKnownKeysAreUpdatedWhereTheyStand) {
    writeRaw("# chosen by hand\r\nequalizer=rock\nnotify=0\n\nnot a pair\nreplaygain=off\nfuture.key = a=b\n");
    EXPECT_EQ(load(), "");
    options().notifyOnSongChange = true;
    options().replayGain = ReplayGainMode::Auto;
    ASSERT_TRUE(writeOptions());
    EXPECT_EQ(readFile(file),
              "# chosen by hand\r\nequalizer=rock\nnotify=1\n\nnot a pair\nreplaygain=auto\nfuture.key = a=b\n"
              "prevent_clipping=1\noutput_sink=\nresume=0\n");
}

TEST_F(OptionsFile, ValuesComeBackAsWritten) {
    for (ReplayGainMode mode :
         {ReplayGainMode::Off, ReplayGainMode::Track, ReplayGainMode::Album, ReplayGainMode::Auto}) {
        setEveryOption();
        options().replayGain = mode;
        resumeRecord() = {"/music/a b=c/ä song.mp3", "/music/a b=c/", 3723004};
        ASSERT_TRUE(writeOptions());
        options() = PlayerOptions{};
        resumeRecord() = ResumeRecord{};
        EXPECT_EQ(load(), "");
        EXPECT_EQ(options().replayGain, mode);
        EXPECT_FALSE(options().preventClipping);
        EXPECT_EQ(options().outputSink, "alsa_output.usb-DAC.analog-stereo");
        EXPECT_TRUE(options().resumeLastSong);
        EXPECT_TRUE(options().notifyOnSongChange);
        EXPECT_EQ(resumeRecord().file, "/music/a b=c/ä song.mp3");
        EXPECT_EQ(resumeRecord().folder, "/music/a b=c/");
        EXPECT_EQ(resumeRecord().positionMs, 3723004);
    }
    // A forgotten song leaves no key of it behind.
    resumeRecord() = ResumeRecord{};
    ASSERT_TRUE(writeOptions());
    EXPECT_EQ(readFile(file).find("resume_"), std::string::npos) << readFile(file);
}

// A song whose name holds a line end cannot be one line of the file: it is not stored, and the
// rest of the file is.
TEST_F(OptionsFile, SongNameWithALineEndIsNotStored) {
    options().notifyOnSongChange = true;
    resumeRecord() = {"/music/two\nlines.mp3", "/music/", 10};
    ASSERT_TRUE(writeOptions());
    resumeRecord() = ResumeRecord{};
    options() = PlayerOptions{};
    EXPECT_EQ(load(), "");
    EXPECT_TRUE(options().notifyOnSongChange);
    EXPECT_EQ(resumeRecord().file, "");
    EXPECT_EQ(readFile(file).find("lines.mp3"), std::string::npos);
}

TEST_F(OptionsFile, WriteReplacesTheFileWholeOrNotAtAll) {
    options().notifyOnSongChange = true;
    ASSERT_TRUE(writeOptions());
    const std::string before = readFile(file);
    EXPECT_EQ(entriesOf(folder), std::set<std::string>{OptionsFileName}) << "a temporary file remained";

    // A folder that may not be written: the write fails and the file before stays whole.
    if (::geteuid() != 0) {
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        options().replayGain = ReplayGainMode::Album;
        EXPECT_FALSE(writeOptions());
        fs::permissions(folder, fs::perms::owner_all);
        EXPECT_EQ(readFile(file), before);
        EXPECT_EQ(entriesOf(folder), std::set<std::string>{OptionsFileName});
    }
    // A folder under the name: the rename fails and no temporary file is left.
    fs::remove(file);
    fs::create_directory(file);
    EXPECT_FALSE(writeOptions());
    EXPECT_EQ(entriesOf(folder), std::set<std::string>{OptionsFileName});
}

TEST_F(OptionsFile, SettingsFolderWithStrangeNames) {
    for (const char* name : {"with space", "ünïcödé", "new\nline", "a=b", "-dash", "deep/er/still"}) {
        SCOPED_TRACE(name);
        useFolder(name);
        options() = PlayerOptions{};
        options().replayGain = ReplayGainMode::Album;
        ASSERT_TRUE(writeOptions());
        EXPECT_TRUE(fs::is_regular_file(folder + OptionsFileName));
        options() = PlayerOptions{};
        EXPECT_EQ(load(), "");
        EXPECT_EQ(options().replayGain, ReplayGainMode::Album);
    }
}

// Loading is a change of the options like any other: the counter goes on from where it was.
TEST_F(OptionsFile, LoadCountsAsAChange) {
    options().revision = 41;
    writeRaw("notify=1\n");
    load();
    EXPECT_GT(options().revision, 41u);
}

}  // namespace
}  // namespace orlina
