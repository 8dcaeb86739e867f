// The MPRIS2 service on a real session bus of the test's own, asked by busctl as any desktop
// client would: what it answers, what it queues, what it refuses and which signals it sends.
#include "platform/dbus/sdbus_media_control_bus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <systemd/sd-bus.h>

#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "tests/fixtures/private_bus.h"

namespace orlina::testing {

namespace {

using Kind = MediaControlRequest::Kind;
// A busctl call names the service, then the object path, then the interface. The root interface,
// org.mpris.MediaPlayer2, is spelled out where a test asks it.
constexpr const char* Name = "org.mpris.MediaPlayer2.orlina";
constexpr const char* Path = "/org/mpris/MediaPlayer2";
constexpr const char* Player = "org.mpris.MediaPlayer2.Player";

// Listens for the player's signals on a connection of its own.
struct SignalListener {
    // Stays null when the session bus cannot be opened. process() then does nothing, and the test
    // asserts on it before waiting for signals.
    sd_bus* bus = nullptr;
    std::vector<std::vector<std::string>> changed;  // names in each PropertiesChanged
    std::vector<int64_t> seeks;

    // Both matches hand sd-bus a pointer to this object, so a listener must stay where it was
    // built: after a move the callbacks would still write to the old address. sd_bus_match_signal
    // waits for the daemon to confirm the match, so a signal sent once the constructor is done is
    // not missed.
    SignalListener() {
        if (sd_bus_open_user(&bus) < 0) return;
        // The null slot ties the match to the life of the connection, and the null sender accepts
        // the signal from whichever connection sends it.
        sd_bus_match_signal(bus, nullptr, nullptr, Path, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                            onChanged, this);
        sd_bus_match_signal(bus, nullptr, nullptr, Path, Player, "Seeked", onSeeked, this);
    }
    ~SignalListener() { sd_bus_flush_close_unref(bus); }
    void process() {
        // sd_bus_process handles at most one message a call and returns more than zero while it
        // made progress, so this empties what has arrived and does not wait for more.
        while (bus && sd_bus_process(bus, nullptr) > 0) {
        }
    }
    // The message holds an interface name, a dictionary of changed properties and a list of
    // invalidated ones. The first two are read in that order, and the third is left alone.
    static int onChanged(sd_bus_message* m, void* self, sd_bus_error*) {
        const char* interface = nullptr;
        // The match is on the Properties interface, so changes of other interfaces at this path
        // arrive too. The first argument tells them apart.
        if (sd_bus_message_read(m, "s", &interface) < 0 || std::string(interface) != Player) return 0;
        std::vector<std::string> names;
        sd_bus_message_enter_container(m, 'a', "{sv}");
        // Entering an entry returns 0 at the end of the array, which ends the loop; an error is
        // negative and ends it too.
        while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
            const char* name = nullptr;
            sd_bus_message_read(m, "s", &name);
            // The pointer belongs to the message and dies with it, so the name is copied into a
            // string here.
            names.push_back(name);
            // The value must be passed over even though nobody looks at it: sd-bus refuses to
            // leave a container that still has unread contents.
            sd_bus_message_skip(m, "v");
            sd_bus_message_exit_container(m);
        }
        static_cast<SignalListener*>(self)->changed.push_back(names);
        return 0;
    }
    static int onSeeked(sd_bus_message* m, void* self, sd_bus_error*) {
        int64_t position = 0;
        sd_bus_message_read(m, "x", &position);
        static_cast<SignalListener*>(self)->seeks.push_back(position);
        return 0;
    }
};

// Each test gets its own daemon and service. Members are destroyed in reverse order, so the
// service leaves the bus while the daemon still runs; keep daemon declared before bus.
class SdbusMediaControlBusTest : public ::testing::Test {
protected:
    PrivateBus daemon;
    std::unique_ptr<SdbusMediaControlBus> bus;
    // Collected by pump() in the order the service queued them, over the whole test. Nothing
    // empties it between calls.
    std::vector<MediaControlRequest> requests;

    void SetUp() override {
        ASSERT_TRUE(daemon.running());
        std::string error;
        bus = SdbusMediaControlBus::connect(error);
        ASSERT_TRUE(bus) << error;
        // The name is granted asynchronously: wait until a client can reach the player.
        ASSERT_EQ(busctl({"get-property", Name, Path, "org.mpris.MediaPlayer2", "Identity"}),
                  "s \"Korvane Orlina Player\"\n");
    }

    // Pumps the player's side (as the main loop does) while busctl runs; its output, with
    // "exit N" appended when it failed.
    std::string busctl(std::vector<std::string> args, SignalListener* listener = nullptr,
                       SdbusMediaControlBus* on = nullptr) {
        // args is the function's own copy, so a caller's list keeps its indexes: args[4] is still
        // the method or property name in the loops that print it.
        args.insert(args.begin(), {"busctl", "--user"});
        Child child(args, true);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!child.finished()) {
            // A test with two services on the bus passes the second one as on; then the fixture's
            // own is not polled here.
            pump(on ? *on : *bus, listener);
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "busctl did not answer: " << args.back();
                // An empty string is also what a successful call without a reply gives, so the
                // failure added above is what marks the timeout.
                return "";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // A request may be queued after the last poll and before busctl is seen to have ended.
        // Without this last round it would be missing from requests when the test looks.
        pump(on ? *on : *bus, listener);
        // A successful read gives the bare answer, such as "b true" and a newline, so tests can
        // compare it whole. A failed call ends in text such as "exit 1", which the refusal tests
        // search for.
        return child.output() + (child.exitCode() == 0 ? "" : "exit " + std::to_string(child.exitCode()));
    }
    void pump(SdbusMediaControlBus& b, SignalListener* listener) {
        MediaControlRequest r;
        while (b.poll(r)) requests.push_back(r);
        if (listener) listener->process();
    }
    // Gives signals in flight time to arrive.
    void settle(SignalListener& listener) {
        // Fifty rounds of 5 ms wait at least 250 ms. The full time is spent even if the signals
        // come early, since a test must also notice a signal that should not have come.
        for (int i = 0; i < 50; ++i) {
            pump(*bus, &listener);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // The common starting point, of which tests change single fields. Loop status, shuffle,
    // artists, album, track number and picture keep their defaults, and the tests rely on that.
    static MediaControlSnapshot playing() {
        MediaControlSnapshot s;
        s.status = PlaybackStatus::Playing;
        s.volume = 0.5;
        s.positionUs = 3'000'000;
        s.trackId = "/org/mpris/MediaPlayer2/orlina/track/t1";
        s.lengthUs = 180'000'000;
        s.title = "Song";
        s.path = "/music/song.mp3";
        s.canGoNext = s.canGoPrevious = s.canPlay = s.canPause = s.canSeek = true;
        return s;
    }
};

TEST_F(SdbusMediaControlBusTest, RootInterfaceDescribesThePlayer) {
    struct Case {
        const char* property;
        const char* answer;
    };
    // busctl prints the type signature before the value, and an array's count before its items: as
    // 1 "file" is an array of strings with one entry.
    const Case cases[] = {
        {"DesktopEntry", "s \"orlina-player\"\n"}, {"CanQuit", "b true\n"}, {"CanRaise", "b false\n"},
        {"HasTrackList", "b false\n"}, {"SupportedUriSchemes", "as 1 \"file\"\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(busctl({"get-property", Name, Path, "org.mpris.MediaPlayer2", c.property}), c.answer) << c.property;
    // Looked up one by one, so the list may grow or change its order without breaking the test.
    std::string types = busctl({"get-property", Name, Path, "org.mpris.MediaPlayer2", "SupportedMimeTypes"});
    for (const char* t : {"\"audio/mpeg\"", "\"audio/flac\"", "\"audio/x-ms-wma\"", "\"video/x-msvideo\"",
                          "\"video/quicktime\""})
        EXPECT_NE(types.find(t), std::string::npos) << t << " in " << types;
}

TEST_F(SdbusMediaControlBusTest, PropertiesAnswerFromThePublishedSnapshot) {
    bus->publish(playing());
    struct Case {
        const char* property;
        const char* answer;
    };
    // Position must read exactly the published 3000000 although the status is Playing: the service
    // adds no elapsed time of its own. LoopStatus and Shuffle show the snapshot's defaults.
    const Case cases[] = {
        {"PlaybackStatus", "s \"Playing\"\n"}, {"LoopStatus", "s \"None\"\n"}, {"Shuffle", "b false\n"},
        {"Volume", "d 0.5\n"},  {"Position", "x 3000000\n"}, {"Rate", "d 1\n"}, {"MinimumRate", "d 1\n"},
        {"MaximumRate", "d 1\n"}, {"CanGoNext", "b true\n"}, {"CanSeek", "b true\n"}, {"CanControl", "b true\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(busctl({"get-property", Name, Path, Player, c.property}), c.answer) << c.property;

    MediaControlSnapshot paused = playing();
    paused.status = PlaybackStatus::Paused;
    paused.loop = LoopStatus::Playlist;
    paused.shuffle = true;
    bus->publish(paused);
    // Asked for several properties at once, busctl prints one line for each, in the order asked.
    EXPECT_EQ(busctl({"get-property", Name, Path, Player, "PlaybackStatus", "LoopStatus", "Shuffle"}),
              "s \"Paused\"\ns \"Playlist\"\nb true\n");
}

TEST_F(SdbusMediaControlBusTest, MetadataIsValidUtf8AndNamesTheFileByAnAsciiUri) {
    MediaControlSnapshot s = playing();
    // A hex escape swallows all hex digits after it, so each one here is followed by a character
    // that is not a hex digit. Keep that in mind when changing the text.
    s.title = "Caf\xE9 \x93live\x94";  // Windows-1252 bytes from an old tag
    // The name mixes a lone FC, the UTF-8 pair C3 A9 and a lone E9. Unlike the title it must not
    // be converted: each byte is percent-encoded as it stands, giving m%FCsic and %C3%A9t%E9, so
    // the URI still leads to the same file. The space becomes %20 and the hash %23.
    s.path = "/m\xFCsic/\xC3\xA9t\xE9 #1.mp3";
    s.artists = {"Ann", "B\xE9"};
    s.album = "Alb";
    s.trackNumber = 7;
    s.artPath = "/home/u/.cache/orlina-player/cover-art/00ff.png";
    bus->publish(s);
    std::string metadata = busctl({"get-property", Name, Path, Player, "Metadata"});
    EXPECT_NE(metadata.find("\"mpris:trackid\" o \"/org/mpris/MediaPlayer2/orlina/track/t1\""), std::string::npos)
        << metadata;
    EXPECT_NE(metadata.find("\"mpris:length\" x 180000000"), std::string::npos) << metadata;
    // busctl shows bytes past ASCII in octal: é is C3 A9, the quotes E2 80 9C and E2 80 9D.
    EXPECT_NE(metadata.find(R"("xesam:title" s "Caf\303\251 \342\200\234live\342\200\235")"), std::string::npos)
        << metadata;
    EXPECT_NE(metadata.find("\"xesam:url\" s \"file:///m%FCsic/%C3%A9t%E9%20%231.mp3\""), std::string::npos)
        << metadata;
    EXPECT_NE(metadata.find(R"("xesam:artist" as 2 "Ann" "B\303\251")"), std::string::npos) << metadata;
    EXPECT_NE(metadata.find("\"xesam:album\" s \"Alb\""), std::string::npos) << metadata;
    EXPECT_NE(metadata.find("\"xesam:trackNumber\" i 7"), std::string::npos) << metadata;
    EXPECT_NE(metadata.find("\"mpris:artUrl\" s \"file:///home/u/.cache/orlina-player/cover-art/00ff.png\""),
              std::string::npos)
        << metadata;

    // A song without them sends no artist, album, track number or picture.
    bus->publish(playing());
    // The earlier snapshot had these entries, so this also shows that a publish replaces the
    // metadata as a whole and does not merge into it.
    metadata = busctl({"get-property", Name, Path, Player, "Metadata"});
    for (const char* key : {"xesam:artist", "xesam:album", "xesam:trackNumber", "mpris:artUrl"})
        EXPECT_EQ(metadata.find(key), std::string::npos) << key << " in " << metadata;

    bus->publish(MediaControlSnapshot{});
    EXPECT_EQ(busctl({"get-property", Name, Path, Player, "Metadata"}), "a{sv} 0\n") << "no track, no entries";
}

TEST_F(SdbusMediaControlBusTest, CallsAndPropertyWritesAreQueuedInOrder) {
    // Each queued request is told (on the bus thread), so that a sleeping main loop wakes to it.
    std::atomic<int> told{0};
    bus->onRequest([&told] { ++told; });
    bus->publish(playing());
    // busctl() returns after its process has ended, so the calls below reach the service one after
    // another and the order of requests is certain.
    busctl({"call", Name, Path, Player, "Next"});
    busctl({"call", Name, Path, Player, "PlayPause"});
    busctl({"call", "--", Name, Path, Player, "Seek", "x", "-5000000"});  // not an option
    busctl({"call", Name, Path, Player, "SetPosition", "ox", "/org/mpris/MediaPlayer2/orlina/track/t1", "7000000"});
    // The URI is decoded before it is queued: %20 becomes a space and %C3%A9 the two bytes of one
    // letter, as the path checked below shows.
    busctl({"call", Name, Path, Player, "OpenUri", "s", "file:///my%20music/caf%C3%A9.mp3"});
    busctl({"set-property", Name, Path, Player, "Volume", "d", "0.25"});
    busctl({"set-property", Name, Path, Player, "Shuffle", "b", "true"});
    busctl({"set-property", Name, Path, Player, "LoopStatus", "s", "Track"});
    busctl({"call", Name, Path, "org.mpris.MediaPlayer2", "Raise"});
    busctl({"call", Name, Path, "org.mpris.MediaPlayer2", "Quit"});
    // Ten commands give nine requests, because Raise adds none. This must be an ASSERT, since the
    // lines below index up to requests[8].
    ASSERT_EQ(requests.size(), 9u);
    EXPECT_EQ(requests[0].kind, Kind::Next);
    EXPECT_EQ(requests[1].kind, Kind::PlayPause);
    EXPECT_EQ(requests[2].kind, Kind::Seek);
    // Seek carries a signed offset from the current position, here five seconds back, while
    // SetPosition carries an absolute position and the track it is meant for.
    EXPECT_EQ(requests[2].micros, -5'000'000);
    EXPECT_EQ(requests[3].kind, Kind::SetPosition);
    EXPECT_EQ(requests[3].trackId, "/org/mpris/MediaPlayer2/orlina/track/t1");
    EXPECT_EQ(requests[3].micros, 7'000'000);
    EXPECT_EQ(requests[4].kind, Kind::OpenUri);
    EXPECT_EQ(requests[4].path, "/my music/caf\xC3\xA9.mp3");
    EXPECT_EQ(requests[5].kind, Kind::SetVolume);
    EXPECT_DOUBLE_EQ(requests[5].volume, 0.25);
    EXPECT_EQ(requests[6].kind, Kind::SetShuffle);
    EXPECT_TRUE(requests[6].shuffle);
    EXPECT_EQ(requests[7].kind, Kind::SetLoopStatus);
    EXPECT_EQ(requests[7].loop, LoopStatus::Track);
    EXPECT_EQ(requests[8].kind, Kind::Quit) << "Raise queues nothing: the player cannot raise its window";
    EXPECT_EQ(told.load(), 9);
}

TEST_F(SdbusMediaControlBusTest, RefusesWhatThePlayerCannotDo) {
    // In order: a scheme other than file, a file URI with a host, a broken percent escape, an
    // unknown loop status, a rate other than 1, and two properties that cannot be written.
    const std::vector<std::vector<std::string>> refused = {
        {"call", Name, Path, Player, "OpenUri", "s", "http://example.org/a.mp3"},
        {"call", Name, Path, Player, "OpenUri", "s", "file://elsewhere/a.mp3"},
        {"call", Name, Path, Player, "OpenUri", "s", "file:///a%zz.mp3"},
        {"set-property", Name, Path, Player, "LoopStatus", "s", "Sometimes"},
        {"set-property", Name, Path, Player, "Rate", "d", "2"},
        {"set-property", Name, Path, Player, "Position", "x", "5"},
        {"set-property", Name, Path, Player, "CanPlay", "b", "false"},
    };
    for (const auto& args : refused) {
        std::string out = busctl(args);
        EXPECT_NE(out.find("exit "), std::string::npos) << args[4] << " " << args.back() << ": " << out;
    }
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(busctl({"set-property", Name, Path, Player, "Rate", "d", "1"}), "") << "rate 1.0 is accepted";
}

// While the main loop waits for a dialog, reads are answered from the last snapshot, and every
// action is refused at once with an error that says why, instead of being kept for later.
TEST_F(SdbusMediaControlBusTest, WhileTheLoopIsHeldReadsAreAnsweredAndActionsRefused) {
    bus->publish(playing());
    // The text given here ends up in the error the client sees, after "waiting for".
    bus->holdActions("the About box");
    EXPECT_EQ(busctl({"get-property", Name, Path, Player, "PlaybackStatus"}), "s \"Playing\"\n");
    const std::vector<std::vector<std::string>> actions = {
        {"call", Name, Path, Player, "Next"},
        {"call", Name, Path, Player, "OpenUri", "s", "file:///music/a.mp3"},
        {"call", Name, Path, "org.mpris.MediaPlayer2", "Quit"},
        {"set-property", Name, Path, Player, "Volume", "d", "0.2"},
    };
    for (const auto& args : actions) {
        std::string out = busctl(args);
        EXPECT_NE(out.find("waiting for the About box"), std::string::npos) << args[4] << ": " << out;
        EXPECT_NE(out.find("exit "), std::string::npos) << args[4] << ": " << out;
    }
    EXPECT_TRUE(requests.empty()) << "a refused action was kept";
    bus->releaseActions();
    EXPECT_EQ(busctl({"call", Name, Path, Player, "Next"}), "");
    // Exactly one request shows that the four refused actions were not kept and delivered on
    // release.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, Kind::Next);
}

TEST_F(SdbusMediaControlBusTest, ChangesAreAnnouncedAndSeeksSignalled) {
    // The listener must exist before the first publish, because the bus does not repeat a signal
    // to a client that connects later.
    SignalListener listener;
    ASSERT_TRUE(listener.bus);
    bus->publish(playing());
    settle(listener);
    ASSERT_FALSE(listener.changed.empty()) << "the first snapshot differs from the empty one";
    // Forgets the announcement of the first snapshot, so that what is counted below comes from the
    // changes that follow.
    listener.changed.clear();

    MediaControlSnapshot s = playing();
    s.positionUs += 1'000'000;  // playing on: nobody is told
    bus->publish(s);
    s.status = PlaybackStatus::Paused;
    s.volume = 0.75;
    bus->publish(s);
    bus->publish(s);  // nothing new
    s.title = "Other";
    bus->publish(s);
    bus->seeked(42'000'000);
    settle(listener);
    // The bus thread may gather changes published in quick succession into one signal, which
    // carries the newest values; each change is announced once, and a position never.
    std::multiset<std::string> announced;
    // A multiset keeps duplicates, so a property announced twice makes the comparison fail where a
    // set would hide it. The changed title shows up as Metadata, the property that holds it.
    for (const auto& names : listener.changed) announced.insert(names.begin(), names.end());
    EXPECT_EQ(announced, (std::multiset<std::string>{"PlaybackStatus", "Volume", "Metadata"}));
    EXPECT_EQ(listener.seeks, (std::vector<int64_t>{42'000'000}));
}

TEST_F(SdbusMediaControlBusTest, ANewerInstanceTakesTheNameOver) {
    MediaControlSnapshot older = playing();
    older.volume = 0.1;
    bus->publish(older);
    std::string error;
    auto newer = SdbusMediaControlBus::connect(error);
    ASSERT_TRUE(newer) << error;
    MediaControlSnapshot mine = playing();
    mine.volume = 0.9;
    newer->publish(mine);
    std::string answer;
    // The name changes hands asynchronously, so the older service may still answer with 0.1 at
    // first. The volumes differ so that the answer tells which instance owns the name.
    for (int i = 0; i < 50 && answer != "d 0.9\n"; ++i) {
        // busctl() polls just the newer service here, so the older one is served by hand.
        pump(*bus, nullptr);
        answer = busctl({"get-property", Name, Path, Player, "Volume"}, nullptr, newer.get());
    }
    EXPECT_EQ(answer, "d 0.9\n");
}

TEST(SdbusMediaControlBusWithoutABus, ConnectSaysWhy) {
    const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied because setenv may invalidate the pointer that getenv returned.
    std::string saved = old ? old : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orlina-test-bus", 1);
    std::string error;
    auto bus = SdbusMediaControlBus::connect(error);
    EXPECT_FALSE(bus);
    EXPECT_NE(error.find("no session bus"), std::string::npos) << error;
    // The variable belongs to the whole process, so later tests would see the dead address. One
    // that was unset is unset again, which is not the same as setting it to an empty string.
    if (old) setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
    else unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace
}  // namespace orlina::testing
