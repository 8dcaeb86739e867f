// The choice of output against the test PulseAudio server (tests/harness.sh), with a second null
// sink, "other", loaded and unloaded by the tests as a USB DAC comes and goes. The player's
// backends share one connection, as in the player: FLAC sounds, the song engine, libmpv and the
// mixer. What plays is recorded at both sinks' monitors.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "platform/mpv/mpv_audio_device.h"
#include "platform/mpv/mpv_media_device.h"
#include "platform/pulse/pulse_mixer.h"
#include "platform/pulse/pulse_output_devices.h"
#include "platform/pulse/pulse_sound_facility.h"
#include "platform/song_engine/song_engine_device.h"
#include "tests/fixtures/audio_fixtures.h"
#include "tests/fixtures/device_songs.h"
#include "tests/fixtures/private_pulse_server.h"
#include "tests/fixtures/sink_probe.h"

namespace orlina {
namespace {

using namespace std::chrono_literals;
using namespace orlina::testing;

constexpr double kLoud = 3000;   // the fixtures' tone is at half of full scale: about 11600
constexpr double kSilent = 100;  // the keep-alive streams play zeros

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 3s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// The levels at both sinks over the same stretch.
struct Levels {
    double other, null;
};
Levels levelsNow(double seconds = 0.4) {
    auto other = std::async(std::launch::async, [seconds] { return rms(recordSink(seconds, "other")); });
    const double null = rms(recordSink(seconds));
    return {other.get(), null};
}

std::string sinkPercent(const std::string& sink) {
    const std::string out = capture("pactl get-sink-volume " + sink + " 2>/dev/null");
    const size_t slash = out.find('/');
    const size_t percent = out.find('%', slash);
    if (slash == std::string::npos || percent == std::string::npos) return out;
    const size_t start = out.find_first_not_of(' ', slash + 1);
    return out.substr(start, percent + 1 - start);
}

// The player's sound backends on one connection, in main's order.
struct Backends {
    PulseConnection pulse{"Orlina output test"};
    PulseSoundFacility sound{pulse};
    PulseMixer mixer{pulse};
    SongEngineDevice engine{pulse};
    MpvMediaDevice mpv;
    PulseOutputDevices outputs{pulse};
    PulseConnection::ThreadStopper stopPulse{pulse};

    Backends() {
        setMpvPlaybackSink([this] { return pulse.playbackSink(); });
    }
    ~Backends() { setMpvPlaybackSink(nullptr); }

    bool plays(const std::string& sink) {
        return waitUntil([&] { return pulse.playbackSink() == sink; });
    }
};

// One kind of sound the player makes, started and stopped the way its backend is driven.
struct Kind {
    const char* name;
    std::function<std::string()> file;
    std::function<bool(Backends&, const std::string&)> start;
    std::function<void(Backends&)> stop;
};

bool startSong(MediaDevice& device, const std::string& file) {
    return device.sendString("open \"" + file + "\" type mpegvideo alias song", nullptr, 0) == 0 &&
           device.sendString("play song", nullptr, 0) == 0;
}

void closeSong(MediaDevice& device) { device.sendString("close song", nullptr, 0); }

const std::string& longTone() {
    static const Fixture tone = makeTone({"long440", 44100, 16, 2, 12.0, "sine 440", ""});
    return tone.flac;
}
const std::string& longWave() {
    static const Fixture tone = makeTone({"long440w", 44100, 16, 2, 12.0, "sine 440", ""});
    return tone.wav;
}

const Kind kFlac{"FLAC", longTone,
                 [](Backends& b, const std::string& f) {
                     if (!b.sound.load(1, f)) return false;
                     b.sound.play(1);
                     return true;
                 },
                 [](Backends& b) { b.sound.freeAll(); }};
const Kind kSong{"song engine", longWave, [](Backends& b, const std::string& f) { return startSong(b.engine, f); },
                 [](Backends& b) { closeSong(b.engine); }};
const Kind kWma{"libmpv (WMA)", [] { return deviceSongs().wma; },
                [](Backends& b, const std::string& f) { return startSong(b.mpv, f); },
                [](Backends& b) { closeSong(b.mpv); }};

class PulseOutputDevicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(requireSoundServer());
        ASSERT_EQ(run("pactl set-sink-volume nullsink 100%"), 0);
        loadOther();
    }
    void TearDown() override {
        unloadOther();
        run("pactl set-sink-volume nullsink 100%");
    }

    // The second sink, with a silent stream of its own: an idle null sink stalls new streams.
    void loadOther() {
        module = capture("pactl load-module module-null-sink sink_name=other sink_properties=device.description=Other");
        ASSERT_FALSE(module.empty());
        keepAlive = capture("pacat -d other --latency-msec=100 --raw /dev/zero >/dev/null 2>&1 & echo $!");
        std::this_thread::sleep_for(300ms);
    }
    void unloadOther() {
        if (module.empty()) return;
        run("pactl unload-module " + module);
        run("kill " + keepAlive + " 2>/dev/null");
        module.clear();
    }

    std::string module, keepAlive;
};

bool hasSink(Backends& b, const std::string& name, const std::string& description) {
    for (const OutputSink& s : b.outputs.sinks())
        if (s.name == name && s.description == description) return true;
    return false;
}

TEST_F(PulseOutputDevicesTest, ListsTheSinksByDescriptionAsTheyComeAndGo) {
    Backends b;
    ASSERT_TRUE(waitUntil([&] { return hasSink(b, "other", "Other"); }));
    EXPECT_TRUE(waitUntil([&] {
        for (const OutputSink& s : b.outputs.sinks())
            if (s.name == "nullsink" && !s.description.empty()) return true;
        return false;
    }));
    unloadOther();
    EXPECT_TRUE(waitUntil([&] { return !hasSink(b, "other", "Other"); }));
    loadOther();
    EXPECT_TRUE(waitUntil([&] { return hasSink(b, "other", "Other"); }));
}

// Every kind plays to the chosen sink and nowhere else, and a choice made while it plays moves it
// at once, to the default and back.
TEST_F(PulseOutputDevicesTest, EveryKindPlaysToTheChosenSinkAndFollowsAChoiceWhilePlaying) {
    for (const Kind* kind : {&kFlac, &kSong, &kWma}) {
        SCOPED_TRACE(kind->name);
        Backends b;
        const std::string file = kind->file();
        ASSERT_FALSE(file.empty());
        b.outputs.choose("other");
        ASSERT_TRUE(b.plays("other"));
        ASSERT_TRUE(kind->start(b, file));
        std::this_thread::sleep_for(400ms);
        Levels l = levelsNow();
        EXPECT_GT(l.other, kLoud);
        EXPECT_LT(l.null, kSilent);

        b.outputs.choose("");
        ASSERT_TRUE(b.plays(""));
        std::this_thread::sleep_for(200ms);
        l = levelsNow();
        EXPECT_LT(l.other, kSilent) << "still at the sink chosen before";
        EXPECT_GT(l.null, kLoud);

        b.outputs.choose("other");
        std::this_thread::sleep_for(200ms);
        l = levelsNow();
        EXPECT_GT(l.other, kLoud);
        EXPECT_LT(l.null, kSilent);
        kind->stop(b);
    }
}

TEST_F(PulseOutputDevicesTest, AChosenSinkMissingAtStartPlaysToTheDefault) {
    Backends b;
    b.outputs.choose("usb-dac-not-plugged-in");
    ASSERT_TRUE(waitUntil([&] { return hasSink(b, "other", "Other"); }));
    EXPECT_EQ(b.pulse.playbackSink(), "");
    for (const Kind* kind : {&kFlac, &kSong}) {
        SCOPED_TRACE(kind->name);
        ASSERT_TRUE(kind->start(b, kind->file()));
        std::this_thread::sleep_for(400ms);
        const Levels l = levelsNow();
        EXPECT_GT(l.null, kLoud);
        EXPECT_LT(l.other, kSilent);
        kind->stop(b);
    }
}

// The recording in 10 ms blocks: the first loud one, and the longest silent run after it.
struct Onset {
    double firstLoudSeconds = -1;
    int longestSilentBlocksAfter = 0;
};
Onset onsetOf(const std::vector<int16_t>& stereo) {
    constexpr size_t Block = 441 * 2;
    Onset o;
    int silent = 0;
    for (size_t at = 0; at + Block <= stereo.size(); at += Block) {
        const bool loud = rms({stereo.begin() + long(at), stereo.begin() + long(at + Block)}) > kLoud;
        if (o.firstLoudSeconds < 0) {
            if (loud) o.firstLoudSeconds = double(at / 2) / 44100;
            continue;
        }
        silent = loud ? 0 : silent + 1;
        o.longestSilentBlocksAfter = std::max(o.longestSilentBlocksAfter, silent);
    }
    return o;
}

// The USB DAC pulled out while a song plays and plugged in again: the sound goes on at the
// default sink after no more than the server's own move, and comes back to the chosen sink, as
// does the next song.
TEST_F(PulseOutputDevicesTest, AVanishedSinkFallsBackAtOnceAndIsPlayedToAgainWhenItReturns) {
    for (const Kind* kind : {&kFlac, &kSong}) {
        SCOPED_TRACE(kind->name);
        Backends b;
        b.outputs.choose("other");
        ASSERT_TRUE(b.plays("other"));
        ASSERT_TRUE(kind->start(b, kind->file()));
        std::this_thread::sleep_for(400ms);
        ASSERT_GT(levelsNow().other, kLoud);

        auto recording = std::async(std::launch::async, [] { return recordSink(1.5); });
        std::this_thread::sleep_for(500ms);  // parec is listening, the default sink silent
        unloadOther();
        const std::vector<int16_t> heard = recording.get();
        EXPECT_TRUE(b.plays(""));
        const Onset o = onsetOf(heard);
        ASSERT_GT(o.firstLoudSeconds, 0) << "never heard at the default sink";
        std::cout << kind->name << ": heard at the default sink " << o.firstLoudSeconds
                  << " s into a recording begun 0.5 s before the sink went\n";
        // Recorded from about 0.5 s before the sink went; parec's own start makes it a little less.
        EXPECT_LT(o.firstLoudSeconds, 0.5 + 0.25) << "the sound came back late";
        EXPECT_LE(o.longestSilentBlocksAfter, 1) << "a gap in the sound after it moved";

        loadOther();
        ASSERT_TRUE(b.plays("other"));
        std::this_thread::sleep_for(200ms);
        Levels l = levelsNow();
        EXPECT_GT(l.other, kLoud) << "the playing song did not come back";
        EXPECT_LT(l.null, kSilent);
        kind->stop(b);

        ASSERT_TRUE(kind->start(b, kind->file()));
        std::this_thread::sleep_for(400ms);
        l = levelsNow();
        EXPECT_GT(l.other, kLoud) << "the next song";
        EXPECT_LT(l.null, kSilent);
        kind->stop(b);
    }
}

TEST_F(PulseOutputDevicesTest, TheMixerFollowsTheSinkThePlayerPlaysTo) {
    ASSERT_EQ(run("pactl set-sink-volume other 40%"), 0);
    Backends b;
    const auto slider = [&] { return b.mixer.getVolume() / 655; };
    ASSERT_TRUE(waitUntil([&] { return slider() == 100; })) << slider();
    b.outputs.choose("other");
    EXPECT_TRUE(waitUntil([&] { return slider() == 40; })) << slider();
    ASSERT_EQ(b.mixer.setVolume(70 * 655), 0);
    EXPECT_TRUE(waitUntil([] { return sinkPercent("other") == "70%"; })) << sinkPercent("other");
    EXPECT_EQ(sinkPercent("nullsink"), "100%");

    unloadOther();
    EXPECT_TRUE(waitUntil([&] { return slider() == 100; })) << "still on the sink that went: " << slider();
    loadOther();
    ASSERT_EQ(run("pactl set-sink-volume other 25%"), 0);
    EXPECT_TRUE(waitUntil([&] { return slider() == 25; })) << slider();
    b.outputs.choose("");
    EXPECT_TRUE(waitUntil([&] { return slider() == 100; })) << slider();
}

// Without a server a choice returns at once and waits for one; a server that goes leaves the
// default until another one lists the sink.
TEST(PulseOutputDevicesWithoutServer, AChoiceIsAppliedOnceAServerListsItsSink) {
    ASSERT_TRUE(requireTool("pulseaudio"));
    const std::string folder = fixtureDir() + "/private-pulse";
    ASSERT_EQ(run("mkdir -p -m 700 '" + folder + "'"), 0);
    setenv("PULSE_SERVER", ("unix:" + folder + "/native").c_str(), 1);
    {
        PulseConnection pulse("Orlina output test");
        PulseOutputDevices outputs(pulse);
        PulseConnection::ThreadStopper stopPulse(pulse);
        const auto before = std::chrono::steady_clock::now();
        outputs.choose("privatesink");
        EXPECT_LT(std::chrono::steady_clock::now() - before, 50ms);
        EXPECT_TRUE(outputs.sinks().empty());
        EXPECT_EQ(pulse.playbackSink(), "");
        {
            PrivatePulseServer server(folder);
            ASSERT_TRUE(waitUntil([&] { return server.answers(); }, 5s)) << "the private server did not start";
            // The connection tries again every 2 seconds.
            EXPECT_TRUE(waitUntil([&] { return pulse.playbackSink() == "privatesink"; }, 5s));
            EXPECT_EQ(outputs.sinks().size(), 1u);
        }
        EXPECT_TRUE(waitUntil([&] { return pulse.playbackSink().empty(); }));
        EXPECT_TRUE(outputs.sinks().empty());
    }
    unsetenv("PULSE_SERVER");
}

}  // namespace
}  // namespace orlina
