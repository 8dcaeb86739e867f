// The notification on a song change, on the doubles: one for each song that starts to play,
// described by its tags once they have come, none while the option is off, none for the same
// song again, none for movies.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/control_handlers.h"
#include "app/media_control_snapshot.h"
#include "app/open_file.h"
#include "core/controls.h"
#include "core/player_options.h"
#include "tests/app/app_fixture.h"

namespace orlina::testing {

namespace {

class SongNotification : public PlayerFixture {
protected:
    DesktopNotifierDouble notifier;
    TagReaderDouble tags;

    void SetUp() override {
        PlayerFixture::SetUp();
        chooseInOptionsFile(true);
        Platform more = orlina::platform();
        more.notifier = &notifier;
        more.tags = &tags;
        installPlatform(more);
        SongTags& a = tags.files["a.mp3"];
        a.title = "Tagged A";
        a.artists = {"One", "Two"};
        a.coverArtPath = "/cache/cover-a.png";
        tags.files["b.mp3"].artists = {"Only Artist"};
        addSong("a.mp3", 30000, "Alpha");
        addSong("b.mp3", 40000, "Bravo");
        addSong("c.mp3", 50000);
    }
    void TearDown() override {
        // A pass with the option off lets the duty forget this test's songs.
        options().notifyOnSongChange = false;
        passes(1);
        options() = PlayerOptions{};
        PlayerFixture::TearDown();
    }
    // The options file the player reads at start-up.
    void chooseInOptionsFile(bool notify) {
        std::filesystem::create_directories(root / "config" / "DI3Vavadi");
        std::ofstream(root / "config" / "DI3Vavadi" / "options") << "notify=" << (notify ? 1 : 0) << "\n";
    }
    // Long enough for a description to settle: a second of idle passes.
    void settle() { passes(10); }
    void open(const std::string& name) {
        openFileByKind((songs / name).string());
        settle();
    }
    std::string playing() {
        const std::string& path = state().currentFile;
        return path.substr(path.rfind('/') + 1);
    }
    static SongNotice noticeFor(const std::string& name) {
        if (name == "a.mp3") return {"Tagged A", {"One", "Two"}, "/cache/cover-a.png"};
        if (name == "b.mp3") return {"Bravo", {"Only Artist"}, ""};  // no title tag: the ID3v1 title
        return {name.substr(0, name.find('.')), {}, ""};              // no tags: the file name
    }
};

TEST_F(SongNotification, EachSongThatStartsIsAnnouncedOnceWithItsTags) {
    startWithSong("a.mp3");
    settle();
    std::vector<SongNotice> expected{noticeFor("a.mp3")};
    EXPECT_EQ(notifier.notices, expected);
    // The track keys, forward and back, then auto-next at a song's end: every song in turn.
    for (auto step : {nextTrackKey, nextTrackKey, previousTrackKey}) {
        step();
        settle();
        expected.push_back(noticeFor(playing()));
        EXPECT_EQ(notifier.notices, expected) << "after a track key, playing " << playing();
    }
    tk().setState(AutoNextCheck, 1);
    dispatchControlEvent(AutoNextCheck, EventLeftClick);
    platform.device.finishSong();
    settle();
    settle();
    expected.push_back(noticeFor(playing()));
    EXPECT_EQ(notifier.notices, expected) << "after auto-next, playing " << playing();
    passes(50);
    EXPECT_EQ(notifier.notices.size(), expected.size()) << "a song playing on is not announced again";
}

TEST_F(SongNotification, NoneWhileTheOptionIsOffAndTheSongPlayingWhenItIsTurnedOn) {
    chooseInOptionsFile(false);
    startWithSong("a.mp3");
    settle();
    nextTrackKey();
    settle();
    EXPECT_TRUE(notifier.notices.empty());
    options().notifyOnSongChange = true;  // as the menu sets it
    ++options().revision;
    settle();
    EXPECT_EQ(notifier.notices, std::vector<SongNotice>{noticeFor(playing())});
}

TEST_F(SongNotification, WithoutANotifierNothingIsAnnounced) {
    Platform without = orlina::platform();
    without.notifier = nullptr;
    installPlatform(without);
    startWithSong("a.mp3");
    settle();
    nextTrackKey();
    settle();
    EXPECT_TRUE(notifier.notices.empty());
}

// Stopping and playing, pausing and resuming, and opening the song again are no change; the
// song coming back after another one is.
TEST_F(SongNotification, TheSameSongAgainIsNotAnnouncedAgain) {
    startWithSong("a.mp3");
    settle();
    ASSERT_EQ(notifier.notices.size(), 1u);
    for (int control : {StopButton, PlayButton, PauseButton, PauseButton}) {
        dispatchControlEvent(control, EventLeftClick);
        settle();
    }
    open("a.mp3");
    EXPECT_EQ(notifier.notices.size(), 1u);
    open("c.mp3");
    open("a.mp3");
    EXPECT_EQ(notifier.notices, (std::vector<SongNotice>{noticeFor("a.mp3"), noticeFor("c.mp3"), noticeFor("a.mp3")}));
}

// The tags come a pass or two after the song, the cover art after the texts: the notification
// waits for them. Songs skipped before their description settled are not announced.
TEST_F(SongNotification, TheTagsAreWaitedForAndSkippedSongsAreLeftOut) {
    tags.answerAtOnce = false;
    startWithSong("b.mp3");
    passes(1);
    tags.answerAtOnce = true;
    passes(2);  // the texts, then a pass without news
    tags.files["b.mp3"].coverArtPath = "/cache/cover-b.png";  // as a second, fuller answer
    tags.ask((songs / "b.mp3").string());
    settle();
    EXPECT_EQ(notifier.notices,
              (std::vector<SongNotice>{{"Bravo", {"Only Artist"}, "/cache/cover-b.png"}}));

    openFileByKind((songs / "a.mp3").string());
    passes(1);
    openFileByKind((songs / "c.mp3").string());
    settle();
    EXPECT_EQ(notifier.notices.back(), noticeFor("c.mp3"));
    EXPECT_EQ(notifier.notices.size(), 2u) << "a.mp3 played for a moment only";
}

TEST_F(SongNotification, FlacFilesAreAnnouncedAndMoviesAreNot) {
    const std::string flac = (songs / "d.flac").string();
    std::ofstream(flac, std::ios::binary) << "fLaC" << std::string(100, '\0');
    platform.sound.decodable[flac] = 441000;
    tags.files["d.flac"].title = "Dee Tone";
    tags.files["d.flac"].artists = {"Dee"};
    const std::string movie = (songs / "Clip.avi").string();
    std::ofstream(movie) << "RIFF";
    platform.movie.loadable[movie] = {};

    startWithSong("a.mp3");
    settle();
    openFileByKind(movie);
    if (playbackStatus() != PlaybackStatus::Playing) dispatchControlEvent(PlayButton, EventLeftClick);
    settle();
    ASSERT_EQ(playingBackEnd(), PlayingBackEnd::Movie);
    ASSERT_EQ(playbackStatus(), PlaybackStatus::Playing);
    EXPECT_EQ(notifier.notices.size(), 1u) << "the movie is not announced";
    open("a.mp3");
    EXPECT_EQ(notifier.notices.size(), 2u) << "the song after the movie is a change";
    EXPECT_EQ(notifier.notices.back(), noticeFor("a.mp3"));

    open("d.flac");
    ASSERT_EQ(state().flacActive, 1);
    EXPECT_EQ(notifier.notices.back(), (SongNotice{"Dee Tone", {"Dee"}, ""}));
    EXPECT_EQ(notifier.notices.size(), 3u);
}

}  // namespace

}  // namespace orlina::testing
