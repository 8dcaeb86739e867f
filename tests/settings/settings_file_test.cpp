// The settings file on real files in a private folder: byte layout, reading odd files, the first
// run, and saves that fail part-way without harming the record already on disk.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "core/player_state.h"
#include "settings/settings_file.h"
#include "tests/fixtures/scratch_folder.h"

namespace orlina {
namespace {

namespace fs = std::filesystem;

// Built byte by byte, so zero bytes stay in the string and values above 127, such as 0xFB, keep
// their bit pattern.
std::string bytesOf(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

// A file that cannot be opened reads as an empty string, so an empty result alone does not prove
// that the file exists.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::set<std::string> entriesOf(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// A private folder tree per test: base/DI3Vavadi/ is the settings folder.
class SettingsFile : public ::testing::Test {
protected:
    // The folder path ends in a slash because the file name is appended to it directly.
    // settingsFolder is set after the reset, an order the tests repeat when they reset again
    // before loading.
    void SetUp() override {
        resetPlayerState();
        base = scratch.path();
        folder = base + "/DI3Vavadi/";
        file = folder + SettingsFileName;
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        state().settingsFolder = folder;
    }
    void TearDown() override {
        // TearDown runs before the scratch member is destroyed, so the permissions are back in
        // time; the error code keeps a failure here from throwing.
        std::error_code ignored;
        // The scratch folder can only be removed once the test's locked folder opens again.
        fs::permissions(folder, fs::perms::owner_all, ignored);
        resetPlayerState();
    }
    void setRecord(int64_t volume, int64_t autoNext, int64_t x, int64_t y, const std::string& last) {
        state().songVolume = volume;
        state().autoNext = autoNext;
        state().windowX = x;
        state().windowY = y;
        state().lastFolder = last;
    }
    // Comparing the whole listing catches a leftover under whatever name, and also fails when the
    // settings file itself is missing.
    void expectOnlySettingsFile() {
        EXPECT_EQ(entriesOf(folder), std::set<std::string>{SettingsFileName}) << "a temporary file remained";
    }

    orlina::testing::ScratchFolder scratch;
    std::string base, folder, file;
};

// The "Back" fields are what a load returns after a save; they differ from the input where the
// value does not fit its field in the file.
struct LayoutCase {
    const char* what;
    int64_t volume, autoNext, x, y;
    std::string lastFolder;
    std::string bytes;
    int64_t volumeBack, xBack, yBack;
};

// The record is one byte of volume, one of autoNext, two each for x and y with the low byte first,
// then the folder with no length or terminator. So 400, which is 0x0190, is stored as 90 01.
// Numbers come back signed: volume 200 is 0xC8 and reads as 200 - 256 = -56, and x 40000 reads as
// 40000 - 65536 = -25536.
TEST_F(SettingsFile, SavedBytesAndWhatTheyReadBackAs) {
    const LayoutCase cases[] = {
        {"the example record", 80, 1, 400, 440, "C:\\Music\\",
         bytesOf({0x50, 0x01, 0x90, 0x01, 0xB8, 0x01}) + "C:\\Music\\", 80, 400, 440},
        {"a Linux folder", 80, 1, 400, 440, "/home/ann/Music/",
         bytesOf({0x50, 0x01, 0x90, 0x01, 0xB8, 0x01}) + "/home/ann/Music/", 80, 400, 440},
        {"no folder: six bytes", 100, 0, 5, 6, "", bytesOf({0x64, 0x00, 0x05, 0x00, 0x06, 0x00}), 100, 5, 6},
        {"x of -5", 30, 0, -5, 440, "/m/", bytesOf({0x1E, 0x00, 0xFB, 0xFF, 0xB8, 0x01}) + "/m/", 30, -5, 440},
        {"x of 40000 wraps", 30, 0, 40000, 0, "/m/", bytesOf({0x1E, 0x00, 0x40, 0x9C, 0x00, 0x00}) + "/m/", 30,
         -25536, 0},
        {"volume beyond 8 bits", 200, 1, 0, -1, "/", bytesOf({0xC8, 0x01, 0x00, 0x00, 0xFF, 0xFF}) + "/", -56, 0,
         -1},
        {"UTF-8 folder kept byte for byte", 1, 1, 1, 1, "/Musik/Björk/",
         bytesOf({0x01, 0x01, 0x01, 0x00, 0x01, 0x00}) + "/Musik/Björk/", 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setRecord(c.volume, c.autoNext, c.x, c.y, c.lastFolder);
        writeSettings();
        EXPECT_EQ(readFile(file), c.bytes);
        expectOnlySettingsFile();

        // Clearing the state first means the values checked below must come from the file.
        resetPlayerState();
        state().settingsFolder = folder;
        loadSettings();
        EXPECT_EQ(state().songVolume, c.volumeBack);
        EXPECT_EQ(state().autoNext, c.autoNext);
        EXPECT_EQ(state().windowX, c.xBack);
        EXPECT_EQ(state().windowY, c.yBack);
        EXPECT_EQ(state().savedX, c.xBack);
        EXPECT_EQ(state().savedY, c.yBack);
        EXPECT_EQ(state().lastFolder, c.lastFolder);
    }
}

struct ReadCase {
    const char* what;
    std::string bytes;
    int64_t volume, autoNext, x, y;
    std::string lastFolder;
};

// Fields missing from a short file become zero instead of keeping their old value: four bytes give
// volume, autoNext and x, but y is 0. The folder ends at the first carriage return, line feed or
// zero byte, and may be empty. The zero byte case passes the length 12 (7 + 1 + 4), since
// otherwise the string would stop at the zero.
TEST_F(SettingsFile, ReadsFilesOtherProgramsMayHaveLeft) {
    const std::string head = bytesOf({0x50, 0x01, 0x90, 0x01, 0xB8, 0x01});
    const std::string longFolder = "/" + std::string(10000, 'a') + "/";
    const ReadCase cases[] = {
        {"empty file", "", 0, 0, 0, 0, ""},
        {"one byte", bytesOf({0x50}), 80, 0, 0, 0, ""},
        {"four bytes", bytesOf({0x50, 0x01, 0x90, 0x01}), 80, 1, 400, 0, ""},
        {"carriage return and more", head + "/music/\rjunk\nmore", 80, 1, 400, 440, "/music/"},
        {"line feed", head + "/music/\nrest", 80, 1, 400, 440, "/music/"},
        {"CR LF", head + "/music/\r\nrest", 80, 1, 400, 440, "/music/"},
        {"zero byte", head + std::string("/music/\0rest", 12), 80, 1, 400, 440, "/music/"},
        {"line end first", head + "\r/music/", 80, 1, 400, 440, ""},
        {"a long folder has no limit", head + longFolder, 80, 1, 400, 440, longFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(file, c.bytes);
        resetPlayerState();
        state().settingsFolder = folder;
        // Neither this folder nor volume 55 is expected by a case, so a field the load failed to
        // overwrite shows up.
        state().lastFolder = "stale";
        state().songVolume = 55;
        loadSettings();
        EXPECT_EQ(state().songVolume, c.volume);
        EXPECT_EQ(state().autoNext, c.autoNext);
        EXPECT_EQ(state().windowX, c.x);
        EXPECT_EQ(state().windowY, c.y);
        EXPECT_EQ(state().savedX, c.x);
        EXPECT_EQ(state().savedY, c.y);
        EXPECT_EQ(state().lastFolder, c.lastFolder);
        EXPECT_EQ(readFile(file), c.bytes) << "reading changed the file";
    }
}

// Two outcomes are told apart: a missing file is created and read as empty, which turns volume 70
// into 0, while a file that cannot be opened leaves the state untouched.
TEST_F(SettingsFile, LoadingCreatesAMissingFileEmptyAndKeepsValuesWhenItCannotOpen) {
    state().songVolume = 70;
    loadSettings();
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), 0u);
    EXPECT_EQ(state().songVolume, 0) << "an empty file reads as zeros";

    // A folder under the file's name cannot be opened: nothing is read.
    fs::remove(file);
    fs::create_directory(file);
    setRecord(70, 1, 300, 320, "/kept/");
    loadSettings();
    EXPECT_EQ(state().songVolume, 70);
    EXPECT_EQ(state().windowX, 300);
    EXPECT_EQ(state().lastFolder, "/kept/");
}

// The first record has 6 + 14 = 20 bytes, the second 6 + 9 = 15. If the old tail stayed, its last
// five bytes "Rock\" would follow the new folder and the longer path would be read back.
TEST_F(SettingsFile, AShorterRecordReplacesALongerOneCompletely) {
    setRecord(80, 1, 400, 440, "C:\\Music\\Rock\\");
    writeSettings();
    state().lastFolder = "C:\\Music\\";
    writeSettings();
    EXPECT_EQ(readFile(file), bytesOf({0x50, 0x01, 0x90, 0x01, 0xB8, 0x01}) + "C:\\Music\\");
    EXPECT_EQ(fs::file_size(file), 15u);
    loadSettings();
    EXPECT_EQ(state().lastFolder, "C:\\Music\\");
}

// Kept outside the fixture because countWrite has no parameter to reach it through; the test sets
// it to zero itself.
int writesSeen = 0;
void countWrite() { ++writesSeen; }

// Saves mark the record; the write at the end of the pass puts the last values in the file once.
TEST_F(SettingsFile, SavesOfOnePassAreWrittenOnceWithTheLastValues) {
    setSettingsWrittenObserver(countWrite);
    writesSeen = 0;
    setRecord(10, 0, 400, 440, "/m/");
    writeSettings();
    // The write of the starting record is not part of the pass, so the count begins again here.
    writesSeen = 0;

    setRecord(20, 0, 400, 440, "/m/");
    saveSettings();
    state().windowX = 300;
    saveSettings();
    EXPECT_EQ(readFile(file), bytesOf({0x0A, 0x00, 0x90, 0x01, 0xB8, 0x01}) + "/m/") << "a save wrote at once";
    // The write takes the state as it stands now: volume 20 (0x14) from the first save and x 300
    // (0x012C, stored as 2C 01) from the second.
    writePendingSettings();
    EXPECT_EQ(readFile(file), bytesOf({0x14, 0x00, 0x2C, 0x01, 0xB8, 0x01}) + "/m/");
    EXPECT_EQ(writesSeen, 1);

    state().songVolume = 30;  // changed without a save: not the file's business
    // Nothing has been marked since the last write, so this call writes nothing and the volume
    // byte stays 0x14 although the state holds 30.
    writePendingSettings();
    EXPECT_EQ(writesSeen, 1);
    EXPECT_EQ(readFile(file)[0], 0x14);
    syncSettings();
    expectOnlySettingsFile();
    setSettingsWrittenObserver(nullptr);
}

TEST_F(SettingsFile, FirstRunWritesZerosAndTheWorkingFolder) {
    // The settings folder is taken away too, so the first run has to create it as well as the
    // file; its parent still exists.
    fs::remove_all(folder);
    const std::string work = base + "/work";
    fs::create_directory(work);
    const fs::path before = fs::current_path();
    fs::current_path(work);
    const bool created = createSettings();
    // The working directory belongs to the whole process, so it is put back before the ASSERT,
    // which could leave the test early.
    fs::current_path(before);

    ASSERT_TRUE(created);
    EXPECT_EQ(readFile(file), std::string(6, '\0') + work + "/");
    EXPECT_EQ(state().lastFolder, work + "/");
    expectOnlySettingsFile();

    // The record exists now, so a second first run leaves it as it is.
    EXPECT_FALSE(createSettings());
    EXPECT_EQ(readFile(file), std::string(6, '\0') + work + "/");
}

// Just the last folder level may be created: with "missing" absent the call fails, makes neither
// level and leaves lastFolder as it was.
TEST_F(SettingsFile, FirstRunWithoutTheParentFolderCreatesNothing) {
    state().settingsFolder = base + "/missing/DI3Vavadi/";
    state().lastFolder = "/before/";
    EXPECT_FALSE(createSettings());
    EXPECT_FALSE(fs::exists(base + "/missing"));
    EXPECT_EQ(state().lastFolder, "/before/");
}

// A size of zero or more means a file; -1 stands for nothing there and -2 for a folder. A slash
// after a regular file's name makes a path that does not resolve, hence -1.
TEST_F(SettingsFile, PathSizeTellsNothingFolderAndFile) {
    writeFile(file, "1234567");
    EXPECT_EQ(pathSize(base + "/none"), -1);
    EXPECT_EQ(pathSize(""), -1);
    EXPECT_EQ(pathSize(folder), -2);
    EXPECT_EQ(pathSize(base), -2);
    EXPECT_EQ(pathSize(file), 7);
    EXPECT_EQ(pathSize(file + "/"), -1);
}

// The disk fills up in the middle of the write: the file size limit lets the first bytes through
// and refuses the rest, as a full disk would.
TEST_F(SettingsFile, ASaveThatRunsOutOfSpaceKeepsTheOldRecord) {
    setRecord(80, 1, 400, 440, "/old/folder/");
    writeSettings();
    const std::string old = readFile(file);
    ASSERT_EQ(old.size(), 18u);

    // This record is far longer than the 8 bytes allowed below, so the write breaks off just after
    // the six number bytes and two bytes of the folder.
    setRecord(20, 0, 900, 100, "/a/much/longer/folder/than/before/");
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit tiny = saved;
    // Lowering the soft limit alone lets the old value be put back without privileges.
    tiny.rlim_cur = 8;
    // Crossing the limit raises SIGXFSZ, which by default ends the process; once ignored, the
    // write returns an error that the save has to handle.
    auto previous = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    writeSettings();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous);

    EXPECT_EQ(readFile(file), old);
    expectOnlySettingsFile();
}

// Root writes anywhere, so the read-only folder is tried by an unprivileged child process.
TEST_F(SettingsFile, ASaveIntoAReadOnlyFolderFailsQuietly) {
    setRecord(80, 1, 400, 440, "/old/");
    writeSettings();
    const std::string old = readFile(file);
    // The scratch folder is created for its owner alone. Without this the child could not even
    // reach the settings folder, and the save would fail for a different reason.
    ASSERT_EQ(::chmod(base.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);

    setRecord(20, 0, 900, 100, "/new/");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is changed first, because after setuid the process no longer has the right to
        // do so. Exit code 3 separates a failed switch from the save itself, and _exit skips the
        // exit handlers and buffered output inherited from the parent.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        writeSettings();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the save crashed";
    ASSERT_EQ(WEXITSTATUS(status), 0) << "could not drop to an unprivileged user";

    EXPECT_EQ(readFile(file), old);
    expectOnlySettingsFile();
}

// The rename is the last step that can fail: a folder in the file's place refuses it.
TEST_F(SettingsFile, ASaveThatCannotReplaceTheFileLeavesNoTemporaryFile) {
    fs::create_directory(file);
    // The file inside shows afterwards that the folder was not emptied or replaced.
    writeFile(file + "/inside", "x");
    setRecord(80, 1, 400, 440, "/m/");
    writeSettings();
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_EQ(readFile(file + "/inside"), "x");
    expectOnlySettingsFile();
}

}  // namespace
}  // namespace orlina
