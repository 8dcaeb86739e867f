// Fade-out and cross-fade on the doubles: the device double's positions are set by the test, so
// each pass shows the volume the fades give for that moment of the song.
#include <algorithm>

#include "core/controls.h"
#include "features/fade_out.h"
#include "features/fade_timer.h"
#include "features/volume.h"
#include "platform/key_state.h"
#include "platform/toolkit.h"
#include "tests/app/app_fixture.h"
#include "ui/display_format.h"

namespace orlina::testing {

namespace {

class Fades : public PlayerFixture {
protected:
    // Three songs in a folder, the first one playing from the command line at `volume`.
    void startSongs(int64_t volume = 100, int64_t length = 60000) {
        for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) addSong(name, length);
        startWithSong("a.mp3");
        state().songVolume = volume;
        showSongVolume(volume);
        passes(1);
        commands();
    }
    // A fresh player for the next case of a table: settings the case before saved are gone too.
    void restart() {
        resetPlayerState();
        platform.toolkit = ToolkitDouble{};
        platform.device.aliases.clear();
        platform.device.songs.clear();
        std::filesystem::current_path(root);
        std::filesystem::remove_all(root / "config");
        std::filesystem::create_directories(root / "config");
    }
    void click(int box) {
        tk().clickCheckBox(box);
        passes(1);
        commands();
    }
    void at(int64_t ms, const std::string& alias = "mp3_1") { platform.device.aliases.at(alias).position = ms; }
    // One idle pass with the song at `ms`; the volumes sent, as "MP3_n level".
    std::vector<std::string> passAt(int64_t ms, const std::string& alias = "mp3_1") {
        at(ms, alias);
        passes(1);
        return volumes();
    }
    std::vector<std::string> volumes() {
        std::vector<std::string> out;
        for (const auto& c : commands()) {
            if (c.rfind("SetAudio ", 0) != 0) continue;
            out.push_back(c.substr(9, 5) + " " + c.substr(c.rfind(' ') + 1));
        }
        return out;
    }
    // What was sent apart from the queries, which every pass repeats.
    std::vector<std::string> actions() {
        std::vector<std::string> out;
        for (const auto& c : commands())
            if (c.rfind("status ", 0) != 0) out.push_back(c);
        return out;
    }
    std::string banner() { return tk().lastDrawnAt(170, 1) ? tk().lastDrawnAt(170, 1)->text : ""; }
    std::string title() { return tk().windows.at(MainWindow).title; }
};

using Volumes = std::vector<std::string>;

// The last five seconds of a minute-long song, and the second half of a six-second one: the level
// follows the position down to 0, one command per change, none for a position already handled.
TEST_F(Fades, FadeOutFollowsThePositionToSilence) {
    struct Case {
        int64_t length, volume;
        std::vector<std::pair<int64_t, Volumes>> steps;
    } cases[] = {
        {60000, 100, {{50000, {}}, {54999, {}}, {55000, {"MP3_1 1000"}}, {56000, {"MP3_1 800"}},
                      {57500, {"MP3_1 500"}}, {57500, {}}, {59000, {"MP3_1 200"}}, {60000, {"MP3_1 0"}}}},
        {60000, 53, {{57500, {"MP3_1 260"}}, {59900, {"MP3_1 10"}}}},
        {6000, 100, {{2999, {}}, {3000, {"MP3_1 1000"}}, {4500, {"MP3_1 500"}}}},
    };
    for (const auto& c : cases) {
        restart();
        startSongs(c.volume, c.length);
        click(FadeOutCheck);
        ASSERT_EQ(state().fadeOutEnabled, 1);
        for (const auto& [position, expected] : c.steps)
            EXPECT_EQ(passAt(position), expected) << c.length << "/" << c.volume << " at " << position;
        EXPECT_EQ(banner(), " FADEOUT ACTIVE ");
    }
}

TEST_F(Fades, BoxesOffSendNothingAndQueryNothingMore) {
    startSongs();
    at(58000);
    passes(1);
    auto sent = commands();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "status MP3_1 position"), 1) << "only the position display's";
    EXPECT_TRUE(std::none_of(sent.begin(), sent.end(), [](const std::string& c) { return c.rfind("SetAudio", 0) == 0; }));
    // A click that is not a left click leaves the flag alone.
    tk().controls.at(FadeOutCheck).value = 1;
    tk().queueControlEvent(FadeOutCheck, EventRightClick);
    passes(1);
    EXPECT_EQ(state().fadeOutEnabled, 0);
}

TEST_F(Fades, SeekingBackOutOfTheFadeRestoresTheSongVolume) {
    startSongs(80);
    click(FadeOutCheck);
    EXPECT_EQ(passAt(58000), (Volumes{"MP3_1 320"}));
    tk().userSetState(PositionSlider, 10000);
    passes(1);
    EXPECT_EQ(volumes(), Volumes{}) << "the duty ran before the seek in that pass";
    passes(1);
    EXPECT_EQ(volumes(), (Volumes{"MP3_1 800"}));
    EXPECT_EQ(state().fadeOutActive, 0);
    EXPECT_EQ(banner(), "        FILEINFO:       ");
    // Playing into the last seconds again fades again.
    EXPECT_EQ(passAt(57500), (Volumes{"MP3_1 400"}));
}

TEST_F(Fades, MuteSliderAndKeysDuringTheFadeSetItsTarget) {
    startSongs(100);
    click(FadeOutCheck);
    EXPECT_EQ(passAt(57500), (Volumes{"MP3_1 500"}));
    tk().queueControlEvent(MuteButton);
    passes(1);
    EXPECT_EQ(volumes(), (Volumes{"MP3_1 0"}));
    EXPECT_EQ(passAt(58000), Volumes{}) << "muted stays silent";
    tk().queueControlEvent(MuteButton);
    passes(1);
    EXPECT_EQ(volumes(), (Volumes{"MP3_1 400"})) << "unmuted to the fade's level, not to the song volume";
    tk().userSetState(SongVolumeSlider, 50);
    passes(1);
    EXPECT_EQ(volumes(), (Volumes{"MP3_1 200"}));
    platform.keys.pressedOnce.insert(VkVolumeDown);
    passes(1);
    EXPECT_EQ(volumes(), (Volumes{"MP3_1 190"}));
    EXPECT_EQ(passAt(59000), (Volumes{"MP3_1 90"}));
}

// What follows a faded song: auto-next's song at the song volume or with the fade-in, the song
// waiting at its start at the song volume, the repeat's restart.
TEST_F(Fades, AfterTheFadeTheNextStartHasItsOwnVolume) {
    struct Case {
        const char* name;
        int box;
        bool fadeIn;
        Volumes expected;
    } cases[] = {
        {"auto-next", AutoNextCheck, false, {"MP3_1 1000"}},
        {"auto-next with fade-in", AutoNextCheck, true, {"MP3_1 1000", "MP3_1 0"}},
        {"end of song", 0, false, {"MP3_1 1000"}},
        {"repeat", RepeatCheck, false, {"MP3_1 1000"}},
        {"repeat with fade-in", RepeatCheck, true, {}},
    };
    for (const auto& c : cases) {
        restart();
        startSongs();
        click(FadeOutCheck);
        if (c.box) click(c.box);
        if (c.fadeIn) click(FadeInCheck);
        EXPECT_EQ(passAt(59500), (Volumes{"MP3_1 100"})) << c.name;
        platform.device.finishSong();
        passes(1);
        EXPECT_EQ(volumes(), c.expected) << c.name;
        EXPECT_EQ(state().fadeOutActive, 0) << c.name;
        EXPECT_EQ(state().fadeInActive, c.fadeIn ? 1 : 0) << c.name;
    }
}

TEST_F(Fades, AFadeInStillRisingHandsOverAtItsLevel) {
    startSongs(100, 12000);
    click(FadeInCheck);
    click(FadeOutCheck);
    tk().queueControlEvent(NextButton);
    passes(1);
    for (int i = 0; i < 6; ++i) {
        tk().queueTimer(FadeTimer);
        passes(2);
    }
    ASSERT_EQ(state().fadeLevel, 30);
    volumes();
    EXPECT_EQ(passAt(7000), (Volumes{"MP3_1 300"}));
    EXPECT_EQ(state().fadeInActive, 0);
    EXPECT_EQ(tk().timers.count(FadeTimer), 0u);
    EXPECT_EQ(passAt(9500), (Volumes{"MP3_1 150"}));
}

class CrossFades : public Fades {
protected:
    void SetUp() override {
        Fades::SetUp();
        prepare();
    }
    // The first song playing with auto-next and cross-fade on.
    void prepare() {
        startSongs();
        click(AutoNextCheck);
        click(XFadeCheck);
        ASSERT_EQ(state().crossFadeEnabled, 1);
    }
    // Takes the first song into the overlap: b.mp3 opens on the other alias.
    void enterOverlap() {
        at(55000);
        passes(1);
        commands();
    }
};

TEST_F(CrossFades, TheNextSongStartsSilentOnTheOtherAliasAndTheTwoTradeVolumes) {
    at(54900);
    passes(1);
    EXPECT_EQ(actions(), std::vector<std::string>{});
    at(55000);
    passes(1);
    EXPECT_EQ(actions(), (std::vector<std::string>{"close MP3_2", "OPEN \"b.mp3\" Type MPEGVIDEO ALIAS MP3_2",
                                                   "SetAudio MP3_2 volume to 1000", "set MP3_2 Speed 1000",
                                                   "SetAudio MP3_2 volume to 0", "play MP3_2"}));
    EXPECT_EQ(state().currentFile, "b.mp3");
    EXPECT_EQ(tk().state(PlaylistList), state().currentIndex - 1);
    EXPECT_EQ(title(), "Korvane Orlina Player V0.805");
    EXPECT_EQ(banner(), " XFADE ACTIVE ");
    // Both ramps over the same five seconds: the old song on MP3_1 down, the new one on MP3_2 up,
    // with even power (level = 100 * cbrt(sin)).
    at(2500, "mp3_2");
    EXPECT_EQ(passAt(57500), (Volumes{"MP3_1 890", "MP3_2 890"}));
    at(4000, "mp3_2");
    EXPECT_EQ(passAt(59000), (Volumes{"MP3_1 680", "MP3_2 980"}));
    // The old song has played out: it is closed, and the new one is at the song volume.
    platform.device.finishSong("MP3_1");
    at(5000, "mp3_2");
    passes(1);
    EXPECT_EQ(actions(), (std::vector<std::string>{"close MP3_1", "SetAudio MP3_2 volume to 1000"}));
    EXPECT_EQ(state().crossFadeActive, 0);
    EXPECT_EQ(banner(), "        FILEINFO:       ");
    // The rest of the player addresses channel 1, which is MP3_2 now.
    tk().queueControlEvent(PauseButton);
    passes(1);
    EXPECT_EQ(actions(), (std::vector<std::string>{"pause MP3_2"}));
    tk().queueControlEvent(PauseButton);
    passes(1);
    commands();
    at(30000, "mp3_2");
    passes(1);
    EXPECT_EQ(state().currentPosition, 30000);
    EXPECT_EQ(tk().state(PositionSlider), 30000);
    // At the end of b.mp3 the two aliases trade back: c.mp3 opens on MP3_1.
    at(55000, "mp3_2");
    passes(1);
    EXPECT_EQ(actions(), (std::vector<std::string>{"close MP3_1", "OPEN \"c.mp3\" Type MPEGVIDEO ALIAS MP3_1",
                                                   "SetAudio MP3_1 volume to 1000", "set MP3_1 Speed 1000",
                                                   "SetAudio MP3_1 volume to 0", "play MP3_1"}));
    EXPECT_EQ(state().currentFile, "c.mp3");
}

TEST_F(CrossFades, PositionsOfTheSongBeforeNeverReachThePlayersState) {
    enterOverlap();
    at(2500, "mp3_2");
    at(57500);
    fadeOutDuty();
    EXPECT_EQ(state().currentPosition, 2500);
    EXPECT_EQ(volumes(), (Volumes{"MP3_1 890", "MP3_2 890"})) << "both songs were asked";
}

// The user ends the overlap: the song before stops at once, whatever the new one does next.
TEST_F(CrossFades, PauseStopNextAndLoadEndTheOverlap) {
    struct Case {
        std::string name;
        int control;
        std::vector<std::string> expected;
    } cases[] = {
        {"pause", PauseButton, {"pause MP3_2", "close MP3_1", "SetAudio MP3_2 volume to 1000"}},
        {"stop", StopButton, {"stop MP3_2", "close MP3_1", "SetAudio MP3_2 volume to 1000"}},
        {"next", NextButton, {"close MP3_1", "close MP3_2", "OPEN \"c.mp3\" Type MPEGVIDEO ALIAS MP3_2",
                              "SetAudio MP3_2 volume to 1000", "set MP3_2 Speed 1000", "play MP3_2"}},
        {"load", LoadMusicButton, {"close MP3_2", "close MP3_2", "close MP3_1", "OPEN \"" + (songs / "c.mp3").string() + "\" Type MPEGVIDEO ALIAS MP3_2",
                                   "SetAudio MP3_2 volume to 1000", "play MP3_2", "set MP3_2 Speed 1000"}},
    };
    for (const auto& c : cases) {
        restart();
        prepare();
        enterOverlap();
        if (c.control == LoadMusicButton) tk().dialogAnswers.push_back((songs / "c.mp3").string());
        tk().queueControlEvent(c.control);
        passes(2);
        EXPECT_EQ(actions(), c.expected) << c.name;
        EXPECT_EQ(state().crossFadeActive, 0) << c.name;
        EXPECT_EQ(platform.device.aliases.count("mp3_1"), 0u) << c.name;
    }
}

TEST_F(CrossFades, MuteSilencesBothSongsAndUnmuteBringsThemBack) {
    enterOverlap();
    at(2500, "mp3_2");
    EXPECT_EQ(passAt(57500), (Volumes{"MP3_1 890", "MP3_2 890"}));
    tk().queueControlEvent(MuteButton);
    passes(1);
    EXPECT_EQ(volumes(), (Volumes{"MP3_2 0", "MP3_1 0"}));
    EXPECT_EQ(passAt(58000), Volumes{});
    tk().queueControlEvent(MuteButton);
    passes(1);
    EXPECT_EQ(volumes(), (Volumes{"MP3_2 890"}));
    passes(1);
    EXPECT_EQ(volumes(), (Volumes{"MP3_1 840"}));
}

TEST_F(CrossFades, WithoutAutoNextOrWithASectionThereIsNoOverlap) {
    click(AutoNextCheck);  // off again
    at(55000);
    passes(1);
    EXPECT_EQ(actions(), std::vector<std::string>{});
    at(50000);
    click(AutoNextCheck);
    tk().clickCheckBox(ABActiveCheck);
    passes(1);
    commands();
    at(56000);
    passes(1);
    EXPECT_EQ(volumes(), Volumes{});
    EXPECT_EQ(state().crossFadeActive, 0);
}

TEST_F(CrossFades, AnUnplayableNextSongIsSkippedAndTheSongBeforeStops) {
    platform.device.songs.erase("b.mp3");
    at(55000);
    passes(1);
    EXPECT_EQ(state().currentFile, "c.mp3");
    EXPECT_EQ(state().crossFadeActive, 0);
    EXPECT_EQ(platform.device.aliases.count("mp3_1"), 0u) << "the song before is closed";
    ASSERT_EQ(platform.device.aliases.count("mp3_2"), 1u);
    EXPECT_EQ(platform.device.aliases.at("mp3_2").path, "c.mp3");
    EXPECT_EQ(platform.device.aliases.at("mp3_2").volume, 1000) << "the skip plays at the song volume";
}

}  // namespace

}  // namespace orlina::testing
