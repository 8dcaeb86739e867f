// The desktop's media controls on the doubles: each request acts as the window's control or key
// would, and what the bus is told follows the window.
#include <deque>
#include <map>
#include <fstream>
#include <iterator>

#include "app/media_control_snapshot.h"
#include "core/controls.h"
#include "platform/key_state.h"
#include "playback/device_numbers.h"
#include "tests/app/app_fixture.h"

namespace orlina::testing {

namespace {

using Kind = MediaControlRequest::Kind;

// Stands in for the desktop's side of the bus: a test queues requests in `incoming`, the loop
// takes them through poll(), and what the player reports back piles up in `published` and `seeks`
// for the test to read.
class BusDouble : public MediaControlBus {
public:
    std::deque<MediaControlRequest> incoming;
    // Snapshots are appended and not cleared, so back() is the latest one; told() depends on that.
    std::vector<MediaControlSnapshot> published;
    std::vector<int64_t> seeks;

    // Hands out the oldest request first and leaves `request` untouched when the queue is empty.
    // One call gives one request, so the caller has to poll until false to take several queued for
    // the same pass.
    bool poll(MediaControlRequest& request) override {
        if (incoming.empty()) return false;
        request = incoming.front();
        incoming.pop_front();
        return true;
    }
    void publish(const MediaControlSnapshot& snapshot) override { published.push_back(snapshot); }
    void seeked(int64_t positionUs) override { seeks.push_back(positionUs); }
};

// A player with the bus double plugged in. Tests push a request with ask(), then look at the
// toolkit, the state, the device commands (sent()), the record on disk (settingsByte()) or the
// next snapshot (told()).
class MediaControls : public PlayerFixture {
protected:
    BusDouble bus;

    void SetUp() override {
        PlayerFixture::SetUp();
        // The installed platform is copied and put back with only its bus changed, so the other
        // doubles stay in use. The `orlina::` is needed because the fixture's member `platform`
        // hides the function of that name.
        Platform withBus = orlina::platform();
        withBus.bus = &bus;
        installPlatform(withBus);
    }

    // Three songs, each with a title of its own; the first one playing.
    void startSongs() {
        addSong("a.mp3", 30000, "Alpha");
        addSong("b.mp3", 40000, "Bravo");
        // No title is given, so this file carries no ID3v1 tag and serves as the untagged case.
        // The titles and lengths here are repeated in tagOf() and lengthOf() and have to change
        // together with them.
        addSong("c.mp3", 50000);
        startWithSong("a.mp3");
        passes(2);
        // Drops the commands of the start, so that a later sent() or command count sees just what
        // the test itself caused.
        commands();
    }
    // Works for a full path and for a bare playlist name alike: without a '/', rfind() gives npos,
    // and npos + 1 wraps to 0, which keeps the whole string.
    static std::string fileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }
    static std::string tagOf(const std::string& name) {
        return name == "a.mp3" ? "Alpha" : name == "b.mp3" ? "Bravo" : "";
    }
    static int64_t lengthOf(const std::string& name) {
        return name == "a.mp3" ? 30000 : name == "b.mp3" ? 40000 : 50000;
    }
    // The song `steps` places away from `name` in the playlist, which keeps the folder's
    // listing order.
    static std::string neighbour(const std::string& name, int steps) {
        const PlayerState& s = state();
        // Entries count from 1, so the index is shifted to 0, stepped, wrapped and shifted back.
        // The inner `+ playlistCount` is for negative steps, where % gives a negative result: with
        // 3 songs, i = 1 and steps = -1, -1 % 3 is -1, plus 3 is 2, and the result is entry 3.
        for (int64_t i = 1; i <= s.playlistCount; ++i)
            if (s.entries[i] == name) return s.entries[((i - 1 + steps) % s.playlistCount + s.playlistCount) % s.playlistCount + 1];
        return "";
    }
    // Queues one request and runs the single pass that handles it, so its effects can be checked
    // as soon as this returns. What the bus is told about them comes a pass later, through told().
    void ask(MediaControlRequest request) {
        bus.incoming.push_back(request);
        passes(1);
    }
    void ask(Kind kind) { ask(MediaControlRequest{.kind = kind}); }
    // What the bus hears at the start of the next pass.
    MediaControlSnapshot told() {
        passes(1);
        return bus.published.back();
    }
    // Matches a whole command, not a part of one. It takes the command list as it looks, so a
    // second call after the same action searches only what was sent since; check one command for
    // each action.
    bool sent(const std::string& command) {
        auto all = commands();
        return std::find(all.begin(), all.end(), command) != all.end();
    }
    // Reads the record from disk, not from the state, to prove that a value was saved. Offsets are
    // those of encodeRecord(): 0 is the song volume, 1 is auto-next. Gives -1 when the file is
    // missing or too short, which no stored byte can equal.
    int settingsByte(int offset) {
        std::ifstream in(root / "config" / "DI3Vavadi" / "DI3Vavadi.ini", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return offset < static_cast<int>(bytes.size()) ? static_cast<unsigned char>(bytes[offset]) : -1;
    }
};

TEST_F(MediaControls, NothingLoadedIsAStoppedPlayerWithoutATrack) {
    start("");
    passes(1);
    MediaControlSnapshot now = told();
    EXPECT_EQ(now.status, PlaybackStatus::Stopped);
    EXPECT_TRUE(now.trackId.empty());
    // The flags are joined with ||, so one that is true is enough to fail the check.
    EXPECT_FALSE(now.canPlay || now.canPause || now.canSeek || now.canGoNext);
    ask({.kind = Kind::SetVolume, .volume = 0.3});
    EXPECT_EQ(tk().state(SongVolumeSlider), 100) << "the disabled slider stays where it is";
    ask(Kind::PlayPause);
    ask(Kind::Next);
    // rfind(text, 0) can match only at position 0, so this asks whether the command begins with
    // "status". Queries of the passes are allowed; a command that would play or open something is
    // not.
    for (const auto& c : commands()) EXPECT_EQ(c.rfind("status", 0), 0u) << c;
}

TEST_F(MediaControls, NextAndPreviousStartSongsAsTheTrackKeysDo) {
    startSongs();
    MediaControlSnapshot first = told();
    EXPECT_EQ(first.title, "Alpha");
    EXPECT_EQ(first.path, (songs / "a.mp3").string());
    EXPECT_EQ(first.lengthUs, 30000000);
    EXPECT_EQ(first.status, PlaybackStatus::Playing);

    // The track id seen for each file so far. Two steps forward and one back visit two new songs
    // and then the first of these again, so both sides are tested: new files get new ids, and a
    // known file gets its old one.
    std::map<std::string, std::string> ids{{"a.mp3", first.trackId}};
    std::string windowTitle = "Playing: Alpha";
    for (auto [kind, step] : {std::pair{Kind::Next, 1}, std::pair{Kind::Next, 1}, std::pair{Kind::Previous, -1}}) {
        // Worked out from the playlist before the request, because the listing order of the folder
        // is not bound to be alphabetical.
        const std::string expected = neighbour(fileName(state().currentFile), step);
        ask(kind);
        EXPECT_EQ(state().currentFile, expected);
        EXPECT_TRUE(sent("OPEN \"" + expected + "\" Type MPEGVIDEO ALIAS MP3_1")) << expected;
        // Carried from step to step: an untagged song leaves the expected title at that of the
        // song before it.
        if (!tagOf(expected).empty()) windowTitle = "Playing: " + tagOf(expected);
        EXPECT_EQ(tk().windowTitle(MainWindow), windowTitle) << "a key start without a tag title keeps the title";
        MediaControlSnapshot now = told();
        // Cutting 4 characters removes ".mp3", so "c.mp3" is expected as "c".
        EXPECT_EQ(now.title, tagOf(expected).empty() ? expected.substr(0, expected.size() - 4) : tagOf(expected))
            << "untagged songs go by file name without its ending";
        EXPECT_EQ(now.path, (songs / expected).string()) << "a playlist entry is named with its folder";
        EXPECT_EQ(now.lengthUs, lengthOf(expected) * 1000);
        EXPECT_EQ(now.status, PlaybackStatus::Playing);
        for (const auto& [name, id] : ids) {
            if (name == expected) {
                EXPECT_EQ(now.trackId, id) << "the same file again is the same track";
            } else {
                EXPECT_NE(now.trackId, id) << expected << " and " << name;
            }
        }
        ids[expected] = now.trackId;
    }
    EXPECT_EQ(ids.size(), 3u);
}

TEST_F(MediaControls, PlayPausePausesAndResumesAndTheBusFollowsThePauseButton) {
    startSongs();
    ask(Kind::PlayPause);
    EXPECT_TRUE(sent("pause MP3_1"));
    EXPECT_EQ(state().paused, 1);
    EXPECT_EQ(told().status, PlaybackStatus::Paused);
    ask(Kind::Play);
    EXPECT_TRUE(sent("play MP3_1"));
    EXPECT_EQ(told().status, PlaybackStatus::Playing);
    // The song is playing already, so this Play must send nothing but status queries. A Play that
    // acted as a toggle would pause here.
    ask(Kind::Play);
    for (const auto& c : commands()) EXPECT_EQ(c.rfind("status", 0), 0u) << "Play while playing sent " << c;

    // The same change made through the window's button instead of the bus, to show that the
    // snapshots follow the player and not just the requests.
    tk().queueControlEvent(PauseButton);
    passes(1);
    EXPECT_EQ(told().status, PlaybackStatus::Paused);
    tk().queueControlEvent(PauseButton);
    passes(1);
    EXPECT_EQ(told().status, PlaybackStatus::Playing);
    ask(Kind::Pause);
    ask(Kind::Pause);
    EXPECT_EQ(told().status, PlaybackStatus::Paused) << "a second Pause leaves the song paused";
}

// After these two requests `paused` is 1 while the channel plays. Code that decided by the flag
// alone would report Paused and take PlayPause for a resume; the status and the action have to
// follow the channel.
TEST_F(MediaControls, PauseAfterATrackKeyStartPausesAlthoughThePauseFlagIsStillSet) {
    startSongs();
    ask(Kind::Pause);
    ask(Kind::Next);  // the key site starts b.mp3 and leaves `paused` at 1
    ASSERT_EQ(state().paused, 1);
    ASSERT_EQ(told().status, PlaybackStatus::Playing);
    ask(Kind::PlayPause);
    EXPECT_EQ(platform.device.aliases["mp3_1"].mode, "paused");
    EXPECT_EQ(told().status, PlaybackStatus::Paused);
}

TEST_F(MediaControls, StopStopsAndPlayStartsAgainFromTheBeginning) {
    startSongs();
    ask(Kind::Stop);
    EXPECT_TRUE(sent("stop MP3_1"));
    EXPECT_EQ(told().status, PlaybackStatus::Stopped);
    ask(Kind::PlayPause);
    // A stopped song is started with "from 0", where a paused one gets a plain "play MP3_1" and
    // goes on from its place.
    EXPECT_TRUE(sent("play MP3_1 from 0"));
    EXPECT_EQ(told().status, PlaybackStatus::Playing);
}

TEST_F(MediaControls, VolumeMovesTheSongVolumeSliderAndIsSaved) {
    startSongs();
    struct Case {
        double asked;
        int64_t volume;
    };
    // Volumes arrive as fractions and become whole percents: 0.555 is 55.5 and rounds to 56.
    // Values outside 0 to 1 are cut to the nearest end, so 1.7 gives 100 and -0.5 gives 0.
    for (const Case& c : {Case{0.4, 40}, Case{0.555, 56}, Case{1.7, 100}, Case{-0.5, 0}, Case{0.8, 80}}) {
        ask({.kind = Kind::SetVolume, .volume = c.asked});
        EXPECT_EQ(tk().state(SongVolumeSlider), c.volume) << c.asked;
        EXPECT_EQ(state().songVolume, c.volume) << c.asked;
        EXPECT_EQ(settingsByte(0), c.volume) << c.asked;
        // The device takes the volume in tenths of a percent, so 56 is sent as 560.
        EXPECT_TRUE(sent("SetAudio MP3_1 volume to " + std::to_string(c.volume * 10))) << c.asked;
        EXPECT_DOUBLE_EQ(told().volume, c.volume / 100.0) << c.asked;
    }
    tk().userSetState(SongVolumeSlider, 25);
    passes(1);
    EXPECT_DOUBLE_EQ(told().volume, 0.25) << "the bus follows the window's slider";
}

TEST_F(MediaControls, LoopStatusSetsTheTwoBoxesAndSavesAutoNext) {
    startSongs();
    struct Case {
        int64_t repeat, autoNext;
        LoopStatus asked;
        int64_t repeatAfter, autoNextAfter;
    };
    const Case cases[] = {
        {0, 0, LoopStatus::Track, 1, 0},    {0, 1, LoopStatus::Track, 1, 0},    {1, 1, LoopStatus::Track, 1, 0},
        {0, 0, LoopStatus::Playlist, 0, 1}, {1, 0, LoopStatus::Playlist, 0, 1}, {1, 1, LoopStatus::Off, 0, 0},
        {0, 1, LoopStatus::Off, 0, 0},     {1, 0, LoopStatus::Off, 0, 0},
    };
    for (const Case& c : cases) {
        tk().setState(RepeatCheck, c.repeat);
        tk().setState(AutoNextCheck, c.autoNext);
        // The box and the state are set together so that each row starts from a consistent player.
        // This assignment asks for no save, so the record on disk may still hold the value of an
        // earlier row.
        state().autoNext = c.autoNext;
        ask({.kind = Kind::SetLoopStatus, .loop = c.asked});
        std::string name = std::to_string(c.repeat) + std::to_string(c.autoNext) + "->" +
                           std::to_string(static_cast<int>(c.asked));
        EXPECT_EQ(tk().state(RepeatCheck), c.repeatAfter) << name;
        EXPECT_EQ(tk().state(AutoNextCheck), c.autoNextAfter) << name;
        EXPECT_EQ(state().autoNext, c.autoNextAfter) << name;
        // The byte is compared only where the request itself changed auto-next, as only then is a
        // save expected.
        if (c.autoNext != c.autoNextAfter) {
            EXPECT_EQ(settingsByte(1), c.autoNextAfter) << name;
        }
        EXPECT_EQ(told().loop, c.asked) << name;
    }
    // The last row leaves both boxes off, so this click turns auto-next on and the loop status
    // becomes Playlist.
    tk().clickCheckBox(AutoNextCheck);
    passes(1);
    EXPECT_EQ(told().loop, LoopStatus::Playlist) << "the bus follows the window's box";
}

TEST_F(MediaControls, ShuffleFollowsTheShuffleBox) {
    startSongs();
    ask({.kind = Kind::SetShuffle, .shuffle = true});
    EXPECT_EQ(tk().state(ShuffleCheck), 1);
    EXPECT_EQ(state().shuffleEnabled, 1);
    EXPECT_TRUE(told().shuffle);
    // The box is on from the request above, so the click turns it off.
    tk().clickCheckBox(ShuffleCheck);
    passes(1);
    EXPECT_FALSE(told().shuffle);
}

TEST_F(MediaControls, SetPositionAndSeekMoveThePositionSlider) {
    startSongs();
    const MediaControlSnapshot now = told();
    // The bus counts in microseconds and the slider and device in milliseconds: 12,000,000 becomes
    // 12000. The request has to carry the id of the playing track to be obeyed.
    ask({.kind = Kind::SetPosition, .micros = 12'000'000, .trackId = now.trackId});
    EXPECT_EQ(tk().state(PositionSlider), 12000);
    EXPECT_TRUE(sent("Seek MP3_1 to 12000"));
    ASSERT_EQ(bus.seeks.size(), 1u);
    EXPECT_EQ(bus.seeks[0], 12'000'000);

    // Positions for another track, before the start or past the end change nothing.
    for (const MediaControlRequest& r : {MediaControlRequest{.kind = Kind::SetPosition, .micros = 1000, .trackId = "/x"},
                                         MediaControlRequest{.kind = Kind::SetPosition, .micros = -1, .trackId = now.trackId},
                                         MediaControlRequest{.kind = Kind::SetPosition, .micros = 30'000'001,
                                                             .trackId = now.trackId}})
        ask(r);
    EXPECT_EQ(bus.seeks.size(), 1u);

    passes(1);  // an idle pass reads the position the channel reached
    // Seek is relative. The song stands near 12 s, so going back 20 s would land before the start.
    ask({.kind = Kind::Seek, .micros = -20'000'000});
    EXPECT_TRUE(sent("Seek MP3_1 to 0")) << "a seek before the start goes to the start";
    const std::string next = neighbour("a.mp3", 1);
    // The largest offset there is: added to a position above 0 it no longer fits in 64 bits, so
    // this also covers a sum that would overflow.
    ask({.kind = Kind::Seek, .micros = INT64_MAX});
    EXPECT_EQ(state().currentFile, next) << "a seek past the end starts the next song";
}

TEST_F(MediaControls, OpenUriLoadsTheFileAsTheLoadDialogDoes) {
    startSongs();
    std::string path = (songs / "c.mp3").string();
    ask({.kind = Kind::OpenUri, .path = path});
    EXPECT_TRUE(sent("OPEN \"" + path + "\" Type MPEGVIDEO ALIAS MP3_1"));
    // An opened file is kept with its full path, while the playlist entry found for it is the bare
    // name.
    EXPECT_EQ(state().currentFile, path);
    EXPECT_EQ(tk().windowTitle(MainWindow), "Korvane Orlina Player V0.805 No MP3Tag available");
    ASSERT_EQ(state().entries[state().currentIndex], "c.mp3");
    // currentIndex counts from 1 and the list control from 0.
    EXPECT_EQ(tk().state(PlaylistList), state().currentIndex - 1);
    EXPECT_TRUE(tk().dialogs.empty()) << "no dialog is shown";
    EXPECT_EQ(told().path, path);
}

// What the controls show of a song: its tags when it has them, in every field, read once
// while it plays; without a title tag the window's ID3v1 title, then the file name.
TEST_F(MediaControls, SongsAreDescribedByTheirTags) {
    TagReaderDouble tags;
    SongTags& a = tags.files["a.mp3"];
    a.title = "Tagged A";
    a.artists = {"One", "Two"};
    a.album = "Album";
    a.trackNumber = 5;
    a.coverArtPath = "/cache/art-picture.png";
    tags.files["b.mp3"].artists = {"Only Artist"};
    Platform withTags = orlina::platform();
    withTags.tags = &tags;
    // Installed before the first song starts, so that the tags of a.mp3 are asked for in its first
    // passes too. The copy was taken after SetUp() and therefore keeps the bus.
    installPlatform(withTags);
    startSongs();

    struct Row {
        const char* file;
        std::string title;
        std::vector<std::string> artists;
        std::string album;
        int track;
        std::string art;
    };
    const Row rows[] = {
        {"a.mp3", "Tagged A", {"One", "Two"}, "Album", 5, "/cache/art-picture.png"},  // tags beat ID3v1's "Alpha"
        {"b.mp3", "Bravo", {"Only Artist"}, "", 0, ""},                                 // no title tag: ID3v1's
        {"c.mp3", "c", {}, "", 0, ""},                                                  // nothing: the file name
    };
    for (const Row& row : rows) {
        // The first row's song is playing already; opening it again would start it anew and blur
        // the count of asks below.
        if (fileName(state().currentFile) != row.file)
            ask({.kind = Kind::OpenUri, .path = (songs / row.file).string()});
        // More passes than one answer needs, so that asking again in each pass would show in the
        // count.
        passes(3);
        MediaControlSnapshot now = told();
        EXPECT_EQ(now.title, row.title) << row.file;
        EXPECT_EQ(now.artists, row.artists) << row.file;
        EXPECT_EQ(now.album, row.album) << row.file;
        EXPECT_EQ(now.trackNumber, row.track) << row.file;
        EXPECT_EQ(now.artPath, row.art) << row.file;
        EXPECT_EQ(tags.asks[(songs / row.file).string()], 1) << "asked once however many passes it plays";
    }
}

// The tags are read away from the main thread: until their answer comes, the song is described
// by its ID3v1 title or file name, and an answer for a song no longer playing is not taken for
// the song that plays.
TEST_F(MediaControls, TagsShowOnceTheirAnswerComesAndOnlyForTheirSong) {
    TagReaderDouble tags;
    tags.files["a.mp3"].title = "Tagged A";
    tags.files["b.mp3"].title = "Tagged B";
    // Answers are held back in `pending` until this is set again, which lets one song's answer
    // arrive after the next has started.
    tags.answerAtOnce = false;
    Platform withTags = orlina::platform();
    withTags.tags = &tags;
    installPlatform(withTags);
    startSongs();
    EXPECT_EQ(told().title, "Alpha") << "the ID3v1 title while the tags are read";

    ask({.kind = Kind::OpenUri, .path = (songs / "b.mp3").string()});
    tags.answerAtOnce = true;  // a.mp3's answer comes first, after b.mp3 was asked for
    MediaControlSnapshot now = told();
    EXPECT_EQ(now.path, (songs / "b.mp3").string());
    EXPECT_EQ(now.title, "Tagged B");
    // The late answer for a.mp3 has to be collected as well, even though its title is not shown.
    EXPECT_TRUE(tags.pending.empty());
}

TEST_F(MediaControls, AMovieIsTitledByItsFileNameWithoutTheEnding) {
    startSongs();
    state().musicActive = 0;  // as movie mode leaves the song channel
    state().movieActive = 1;
    state().movieFile = (songs / "My Film.v2.mpg").string();
    // The snapshot is built directly, without a pass, as the movie exists only in the state set
    // above. Only the last ending is cut: "My Film.v2.mpg" keeps its ".v2".
    MediaControlSnapshot now = mediaControlSnapshot();
    EXPECT_EQ(now.title, "My Film.v2");
    EXPECT_EQ(now.path, state().movieFile);
}

// The length and the seeks of a FLAC sound go by the rate the sound facility decoded it at,
// whatever stands at the file's start (here an ID3v2 tag before the FLAC marker).
TEST_F(MediaControls, FlacLengthUsesTheSoundsOwnSampleRateAndPlayPauseResumes) {
    startSongs();
    // The length is given because the text holds zero bytes, at which a plain literal would end: 4
    // bytes up to \x04, 6 zeros and 4 for the marker make 14.
    std::ofstream(songs / "d.flac", std::ios::binary) << std::string("ID3\x04\0\0\0\0\0\0fLaC", 14) << std::string(100, '\0');
    std::string path = (songs / "d.flac").string();
    platform.sound.decodable[path] = 96000;
    platform.sound.rates[path] = 48000;
    ask({.kind = Kind::OpenUri, .path = path});
    ASSERT_EQ(state().flacActive, 1);
    MediaControlSnapshot now = told();
    // 96000 samples at 48000 a second are 2 s. A length reckoned at another rate, such as 44100,
    // would miss this value.
    EXPECT_EQ(now.lengthUs, 2'000'000);
    EXPECT_EQ(now.title, "d");
    EXPECT_EQ(now.status, PlaybackStatus::Playing);
    EXPECT_FALSE(now.canGoNext) << "the track keys do not act in FLAC mode";

    // Forgets the calls that started the sound, so the list compared below holds just those of the
    // two PlayPause requests.
    platform.sound.calls.clear();
    ask(Kind::PlayPause);
    EXPECT_EQ(told().status, PlaybackStatus::Paused);
    ask(Kind::PlayPause);
    EXPECT_EQ(told().status, PlaybackStatus::Playing);
    EXPECT_EQ(platform.sound.calls, (std::vector<std::string>{"pause", "resume"}))
        << "resuming must not start the sound again from its beginning";

    ask({.kind = Kind::SetPosition, .micros = 500'000, .trackId = now.trackId});
    EXPECT_EQ(platform.sound.sounds[SoundNumber].position, 24000) << "half a second at 48 kHz";
}

TEST_F(MediaControls, QuitEndsTheLoop) {
    startSongs();
    bus.incoming.push_back({.kind = Kind::Quit});
    // Calls runPass() directly because passes() drops its result, and false is what ends the loop.
    EXPECT_FALSE(runPass());
    EXPECT_EQ(state().quitRequested, 1);
}

// Every press of a track key that the key state leaves to the player steps once, and so does
// every call of the media controls, whichever came first and however close together. Each row is
// a run of loop passes: K a Next key press taken in the pass, H the key held down through it,
// C a Next call, P a Previous call.
TEST_F(MediaControls, EachPressAndEachCallStepsOnce) {
    struct Row {
        const char* what;
        std::vector<std::string> passes;
        int opens;
    };
    const Row rows[] = {
        {"key alone", {"K"}, 1},
        {"call alone", {"C"}, 1},
        {"three key presses between two passes", {"KKK"}, 3},
        {"three calls in one pass", {"CCC"}, 3},
        {"a key press and a call in one pass", {"KC"}, 2},
        {"a call soon after a key press", {"K", "C"}, 2},
        {"a key press soon after a call", {"C", "K"}, 2},
        {"key held through four passes", {"H", "H", "H", "H"}, 4},
        {"a Previous call after a Next key", {"K", "P"}, 2},
    };
    // Started once for all rows: each row goes on from the song the row before it reached, which
    // is harmless as only the number of opens is compared.
    startSongs();
    for (const Row& row : rows) {
        for (const std::string& pass : row.passes) {
            // The letters of one string are all set up before the single pass below, so "KC" puts
            // a press and a call into the same pass, while "K", "C" spreads them over two.
            for (char c : pass) {
                if (c == 'K') platform.keys.pressedOnce.insert(VkMediaNextTrack);
                if (c == 'H') platform.keys.held.insert(VkMediaNextTrack);
                if (c == 'C') bus.incoming.push_back({.kind = Kind::Next});
                if (c == 'P') bus.incoming.push_back({.kind = Kind::Previous});
            }
            passes(1);
            // A held key would otherwise stay down into the next pass or row and step again; a row
            // that wants it held repeats the H.
            platform.keys.held.clear();
        }
        int opens = 0;
        // Each step opens one song, so the OPEN commands count the steps. Taking the list here
        // also empties it for the next row.
        for (const auto& c : commands()) opens += c.rfind("OPEN ", 0) == 0 ? 1 : 0;
        EXPECT_EQ(opens, row.opens) << row.what;
    }
}

}  // namespace
}  // namespace orlina::testing
