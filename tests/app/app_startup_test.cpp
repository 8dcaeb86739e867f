/*
 * Starts the player on the test doubles with various command lines, stored records and instance
 * locks, then checks the window, the shared player state, the device commands and the settings
 * file. Files and doubles are prepared before the start, because start-up already reads them;
 * passes of the main loop follow where a result appears only there. Tests that start the player
 * several times reset the state and the toolkit double before each start and go back to the root
 * folder after it.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/controls.h"
#include "settings/settings_file.h"
#include "tests/app/app_fixture.h"
#include "ui/skin_images.h"

namespace orlina::testing {

namespace {

// The order counts: the first-run test compares the logged disable calls with this list one by
// one.
constexpr int SongControlsInOrder[] = {6, 4, 3, 8, 10, 15, 9, 7, 5, 23, 17, 31, 43, 32};

class StartUp : public PlayerFixture {};

TEST_F(StartUp, FirstRunWithoutSongShowsNoticeAndDisablesSongControls) {
    start("");
    EXPECT_EQ(tk().windowTitle(MainWindow), "Korvane Orlina Player V0.805");
    const FakeWindow& w = tk().windows.at(MainWindow);
    EXPECT_EQ(std::vector<int>({w.x, w.y, w.width, w.height}), std::vector<int>({400, 440, 688, 149}));
    EXPECT_EQ(tk().text(VolumeText), "Volume:100");
    EXPECT_EQ(state().songVolume, 100) << "a first run starts at full song volume";
    EXPECT_EQ(tk().controls.at(FormatBadge).image, tk().images.at(ImageNoSong));

    // Drops what start-up logged, so that the count below covers the two passes alone: 2 x 14 =
    // 28.
    tk().clearLog();
    passes(2);
    EXPECT_EQ(tk().text(InfoText),
              "No Song loaded! Use the Loadbutton to load a Song.\rMost Buttons are disabled if no Song is loaded!");
    std::vector<std::string> disables;
    for (const auto& line : tk().log)
        if (line.rfind("disable ", 0) == 0) disables.push_back(line);
    ASSERT_EQ(disables.size(), 28u) << "the fourteen controls are disabled in every pass";
    for (size_t i = 0; i < 14; ++i) EXPECT_EQ(disables[i], "disable " + std::to_string(SongControlsInOrder[i]));
    EXPECT_TRUE(tk().enabled(LoadMusicButton));
    EXPECT_TRUE(tk().enabled(PreviousButton));

    // The first run leaves a settings file whose record the first pass rewrote with the position;
    // its song volume is the first run's 100 (0x64).
    std::ifstream file(root / "config" / "DI3Vavadi" / "DI3Vavadi.ini", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), {});
    ASSERT_GE(bytes.size(), 6u);
    // The length 6 is given because the literal holds a zero byte and would otherwise end there.
    // The bytes are volume 100, auto-next 0, then x and y with the low byte first: 0x0190 = 400
    // and 0x01B8 = 440.
    EXPECT_EQ(bytes.substr(0, 6), std::string("\x64\x00\x90\x01\xB8\x01", 6));
    // No song was named, so the working folder is still the root that SetUp entered, and the
    // record stores it with a closing slash.
    EXPECT_EQ(bytes.substr(6), root.string() + "/");
}

TEST_F(StartUp, CommandLineSongWithTitleStartsAtOneSecondAtFullVolumeOnTheFirstRun) {
    addSong("a.mp3", 60000, "Morning Tone");
    addSong("b.mp3", 60000);
    startWithSong("a.mp3");
    auto sent = commands();
    std::string path = (songs / "a.mp3").string();
    // The whole list is compared, so an extra or reordered command fails as well. Song volume 100
    // goes out as 1000, and the seek to 1000 ms comes before play.
    EXPECT_EQ(sent, (std::vector<std::string>{"OPEN \"" + path + "\" Type MPEGVIDEO ALIAS MP3_1", "status MP3_1 length",
                                              "SetAudio MP3_1 volume to 1000", "Seek MP3_1 to 1000", "play MP3_1"}));
    EXPECT_EQ(tk().state(SongVolumeSlider), 100);
    EXPECT_EQ(tk().windowTitle(MainWindow), "Playing: Morning Tone");
    EXPECT_EQ(std::filesystem::current_path(), songs);
    EXPECT_EQ(state().playlistCount, 2);
    EXPECT_EQ(tk().controls.at(PositionSlider).max, 60000);
    // The song's 60000 ms shown as hours, minutes and seconds.
    EXPECT_EQ(tk().text(RepeatBSpin), "00:01:00");
    // Playlist slots count from 1 and list rows from 0, so slot 1 is row 0.
    EXPECT_EQ(tk().state(PlaylistList), state().currentIndex - 1);

    passes(1);
    for (int c : SongControlsInOrder) EXPECT_TRUE(tk().enabled(c)) << c;
}

TEST_F(StartUp, CommandLineClassificationByLowerCasedEnding) {
    struct Case {
        std::string name;
        // A .wma song sets none of the three flags, and in "track.flac.mp3" only the last ending
        // counts.
        int64_t music, flac, movie;
    } cases[] = {{"SONG.MP3", 1, 0, 0}, {"song.wma", 0, 0, 0}, {"TRACK.FLAC", 0, 1, 0}, {"clip.AVI", 0, 0, 1},
                 {"track.flac.mp3", 1, 0, 0}, {"x", 0, 0, 0}};
    for (const auto& c : cases) {
        resetPlayerState();
        platform.toolkit = ToolkitDouble{};
        // The file is made known to the song, sound and movie doubles alike, so the ending alone
        // can decide which flag is set.
        addSong(c.name, 1000);
        platform.sound.decodable[(songs / c.name).string()] = 44100;
        platform.movie.loadable[(songs / c.name).string()] = MovieDouble::Movie{};
        startWithSong(c.name);
        EXPECT_EQ(state().musicActive, c.music) << c.name;
        EXPECT_EQ(state().flacActive, c.flac) << c.name;
        EXPECT_EQ(state().movieActive, c.movie) << c.name;
        std::filesystem::current_path(root);
    }
}

// The mixer answers after start-up has read it: its first reading reaches the window in the
// first pass, whatever plays.
TEST_F(StartUp, AMixerReadingArrivingAfterStartUpIsShownInEveryMode) {
    for (std::string name : {"", "song.mp3", "track.flac", "clip.avi"}) {
        resetPlayerState();
        platform.toolkit = ToolkitDouble{};
        platform.mixer.raw = 0;
        if (!name.empty()) {
            addSong(name, 1000);
            platform.sound.decodable[(songs / name).string()] = 44100;
            platform.movie.loadable[(songs / name).string()] = MovieDouble::Movie{};
        }
        start(name.empty() ? "" : (songs / name).string());
        EXPECT_EQ(tk().text(SystemVolumeText), "0") << name;
        // The raw value 45850 must show as 70, at 655 raw units to one percent.
        platform.mixer.raw = 655 * 70;
        passes(1);
        EXPECT_EQ(tk().text(SystemVolumeText), "70") << name;
        EXPECT_EQ(tk().state(SystemVolumeSlider), 70) << name;
        std::filesystem::current_path(root);
    }
}

TEST_F(StartUp, StoredLeftEdgeBelowTenOpensAtDefaultPosition) {
    std::filesystem::create_directories(root / "config" / "DI3Vavadi");
    // Volume 40, auto-next on, x = 5 and y = 0x02BC = 700. The left edge alone is out of range,
    // yet y falls back to its default too.
    std::ofstream(root / "config" / "DI3Vavadi" / "DI3Vavadi.ini", std::ios::binary)
        << std::string("\x28\x01\x05\x00\xBC\x02", 6) << "/music/";
    start("");
    EXPECT_EQ(state().songVolume, 40);
    EXPECT_EQ(tk().state(AutoNextCheck), 1);
    EXPECT_EQ(tk().windowX(MainWindow), 400);
    EXPECT_EQ(tk().windowY(MainWindow), 440);
    passes(1);
    // Loading had set the saved position to 5 and 700; a pass must replace it with the place the
    // window really has.
    EXPECT_EQ(state().savedX, 400);
    EXPECT_EQ(state().savedY, 440);
}

// Only a player without settings starts at full volume: a stored 0 is the listener's own.
TEST_F(StartUp, StoredSongVolumeZeroStaysZero) {
    storeSettings(0);
    addSong("a.mp3", 60000);
    startWithSong("a.mp3");
    EXPECT_EQ(state().songVolume, 0);
    const auto sent = commands();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "SetAudio MP3_1 volume to 0"), sent.end());
    passes(1);
    writePendingSettings();
    std::ifstream file(root / "config" / "DI3Vavadi" / "DI3Vavadi.ini", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), {});
    ASSERT_GE(bytes.size(), 6u);
    EXPECT_EQ(bytes[0], '\x00') << "the stored volume is written back as it was read";
}

// A settings folder whose file was removed, to start afresh, is a first run as well.
TEST_F(StartUp, ASettingsFolderWithoutItsFileStartsAtFullVolume) {
    // createSettings accepts a folder that is already there: mkdir fails with EEXIST and pathSize
    // answers -2.
    std::filesystem::create_directories(root / "config" / "DI3Vavadi");
    start("");
    EXPECT_EQ(state().songVolume, 100);
    passes(1);
    writePendingSettings();
    std::ifstream file(root / "config" / "DI3Vavadi" / "DI3Vavadi.ini", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), {});
    ASSERT_GE(bytes.size(), 6u);
    EXPECT_EQ(bytes.substr(0, 6), std::string("\x64\x00\x90\x01\xB8\x01", 6));
}

TEST_F(StartUp, CloseRequestOfAnyWindowEndsTheLoop) {
    start("");
    tk().queueClose(MainWindow);
    EXPECT_FALSE(runPass());
    EXPECT_EQ(state().quitRequested, 1);
}

TEST_F(StartUp, SecondInstanceAnnouncesItselfAndTheFirstEndsOnlyOnTheMessage) {
    platform.instance.existing = true;
    start("");
    EXPECT_EQ(platform.instance.broadcasts, std::vector<std::string>{"WM_ACTIVATEOLDINST_PB"});
    ASSERT_TRUE(platform.toolkit.callback);
    // A neighbouring message number must leave the player running.
    EXPECT_EQ(platform.toolkit.callback(0, state().activateMessage + 1, 0, 0), ToolkitGoOn);
    EXPECT_EQ(state().quitRequested, 0);
    EXPECT_TRUE(runPass());
    // The message ends the loop after the pass it arrived in, and the shutdown follows.
    EXPECT_EQ(platform.toolkit.callback(0, state().activateMessage, 0, 0), ToolkitGoOn);
    EXPECT_FALSE(runPass());
}

TEST_F(StartUp, ARunningInstanceThatDoesNotMakeWayKeepsTheSecondFromStarting) {
    platform.instance.existing = true;
    platform.instance.handedOver = false;
    // startUp is called directly because the fixture's start drops its result.
    EXPECT_FALSE(startUp(""));
    EXPECT_EQ(platform.instance.broadcasts, std::vector<std::string>{"WM_ACTIVATEOLDINST_PB"});
    EXPECT_FALSE(platform.toolkit.callback) << "the start went on past the lock";
}

TEST_F(StartUp, ALockThatCannotBeTakenKeepsThePlayerFromStartingWithoutOne) {
    platform.instance.unavailable = true;
    EXPECT_FALSE(startUp(""));
    // Unlike a running instance, an unavailable lock leaves nobody to ask, so nothing is
    // broadcast.
    EXPECT_TRUE(platform.instance.broadcasts.empty());
    EXPECT_FALSE(platform.toolkit.callback) << "the start went on without the lock";
}

}  // namespace
}  // namespace orlina::testing
