// The mixer against the test PulseAudio server's default sink (tests/harness.sh), and against
// no server at all.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "platform/pulse/pulse_mixer.h"
#include "tests/fixtures/audio_fixtures.h"
#include "tests/fixtures/private_pulse_server.h"
#include "tests/fixtures/sink_probe.h"

namespace orlina {
namespace {

using namespace std::chrono_literals;

// The condition is tested before the clock, so even a zero limit gives it one chance. A slow
// condition, such as one that runs pactl, can overrun the limit, because the deadline is looked at
// only between calls.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 2s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// The default sink's volume as pactl prints it, e.g. "40%".
std::string sinkPercent() {
    const std::string out = testing::capture("pactl get-sink-volume @DEFAULT_SINK@ 2>/dev/null");
    const size_t slash = out.find('/');
    // With no slash, this search starts at npos and finds nothing either. From "26214 /  40% /
    // -23.88 dB" the result is "40%"; text without both marks comes back whole, so that a failed
    // expectation prints it.
    const size_t percent = out.find('%', slash);
    if (slash == std::string::npos || percent == std::string::npos) return out;
    size_t start = out.find_first_not_of(' ', slash + 1);
    return out.substr(start, percent + 1 - start);
}

// The player's slider reading of a raw value.
uint32_t slider(uint32_t raw) { return raw / 655; }

class PulseMixerTest : public ::testing::Test {
protected:
    // A fatal failure here skips the test body. The known 100% start is what the tests' first wait
    // for 65535 relies on.
    void SetUp() override {
        ASSERT_TRUE(testing::requireSoundServer());
        ASSERT_EQ(testing::run("pactl set-sink-volume @DEFAULT_SINK@ 100%"), 0);
    }
    // Other sound tests share the sink: leave it at full volume.
    void TearDown() override { testing::run("pactl set-sink-volume @DEFAULT_SINK@ 100%"); }
};

TEST_F(PulseMixerTest, ChangesMadeOutsideShowUpInGetVolume) {
    PulseMixer mixer;
    ASSERT_TRUE(waitUntil([&] { return mixer.getVolume() == 65535; })) << mixer.getVolume();
    // Each step differs from the volume before it, the starting 100% included, so a stale reading
    // cannot pass.
    for (const char* percent : {"40%", "0%", "73%", "100%"}) {
        ASSERT_EQ(testing::run(std::string("pactl set-sink-volume @DEFAULT_SINK@ ") + percent), 0);
        const uint32_t want = uint32_t(std::atoi(percent));
        EXPECT_TRUE(waitUntil([&] { return slider(mixer.getVolume()) == want; }))
            << percent << " read as raw " << mixer.getVolume();
    }
}

// What wakes a main loop that sleeps: a change of the volume read, and nothing else.
TEST_F(PulseMixerTest, AChangeMadeOutsideIsToldAndOtherSinkEventsAreNot) {
    // Atomic, because the callback may run on another thread than the test, and declared first so
    // that it outlives the mixer that holds a reference to it.
    std::atomic<int> told{0};
    PulseConnection connection("mixer test");
    PulseMixer mixer(connection, [&told] { ++told; });
    // Declared last and so destroyed first, ahead of the mixer and the connection.
    PulseConnection::ThreadStopper stopper(connection);
    ASSERT_TRUE(waitUntil([&] { return mixer.getVolume() == 65535; })) << mixer.getVolume();
    // Later counts are relative to this one, as the start may tell more than one change.
    const int atStart = told.load();
    EXPECT_GE(atStart, 1) << "the first reading is a change";

    ASSERT_EQ(testing::run("pactl set-sink-volume @DEFAULT_SINK@ 40%"), 0);
    EXPECT_TRUE(waitUntil([&] { return told.load() == atStart + 1; })) << told.load();
    EXPECT_EQ(slider(mixer.getVolume()), 40u);

    // Muting changes the sink, not its volume; the player's own write is not news to it.
    ASSERT_EQ(testing::run("pactl set-sink-mute @DEFAULT_SINK@ 1 && pactl set-sink-mute @DEFAULT_SINK@ 0"), 0);
    ASSERT_EQ(mixer.setVolume(70 * 655), 0);
    EXPECT_TRUE(waitUntil([] { return sinkPercent() == "70%"; })) << sinkPercent();
    // Nothing signals that a callback did not come, so a late one gets this long to show up in the
    // count.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(told.load(), atStart + 1);
}

TEST_F(PulseMixerTest, WritesReachTheSinkAndReadBackAsWritten) {
    PulseMixer mixer;
    ASSERT_TRUE(waitUntil([&] { return mixer.getVolume() != 0; }));
    ASSERT_EQ(mixer.setVolume(40 * 655), 0);
    EXPECT_TRUE(waitUntil([] { return sinkPercent() == "40%"; })) << sinkPercent();
    // The slider's top step, 100 * 655, is written as full volume and may read back as 65535,
    // hence the lower bound below.
    ASSERT_EQ(mixer.setVolume(65500), 0);
    EXPECT_TRUE(waitUntil([] { return sinkPercent() == "100%"; })) << sinkPercent();
    EXPECT_GE(mixer.getVolume(), 65500u);

    // Every slider value survives the trip through the server, read by a mixer of its own.
    for (uint32_t value : {0u, 1u, 37u, 50u, 99u, 100u, 73u}) {
        ASSERT_EQ(mixer.setVolume(value * 655), 0);
        // Read without waiting: the mixer must answer with its own write at once.
        EXPECT_EQ(slider(mixer.getVolume()), value);
        PulseMixer reader;
        EXPECT_TRUE(waitUntil([&] { return slider(reader.getVolume()) == value; }))
            << value << " read back as raw " << reader.getVolume();
    }
}

TEST(PulseMixerScale, TopStepIsFullVolumeAndTheRestIsProportional) {
    struct Case {
        uint32_t raw;
        pa_volume_t pulse;
    };
    // Below 65500 the scale is proportional and rounded to the nearest: 65499 * 65536 / 65535 is
    // just under 65500 and gives 65500. From 65500 up it is PA_VOLUME_NORM, 65536.
    const Case cases[] = {{0, 0}, {655, 655}, {26200, 26200}, {65499, 65500}, {65500, PA_VOLUME_NORM},
                          {65535, PA_VOLUME_NORM}, {70000, PA_VOLUME_NORM}};
    for (const Case& c : cases) EXPECT_EQ(PulseMixer::pulseFromRaw(c.raw), c.pulse) << c.raw;
    // 655 is 5 * 131, so this stride covers every slider step from 0 to 99 and four values between
    // neighbours.
    for (uint32_t raw = 0; raw < 65500; raw += 131)
        ASSERT_EQ(PulseMixer::rawFromPulse(PulseMixer::pulseFromRaw(raw)), raw);
    EXPECT_EQ(PulseMixer::rawFromPulse(PA_VOLUME_NORM), 65535u);
    // Amplified volumes, here 98304, are held at the top of the raw range.
    EXPECT_EQ(PulseMixer::rawFromPulse(PA_VOLUME_NORM * 3 / 2), 65535u);
    EXPECT_EQ(PulseMixer::rawFromPulse(uint32_t(PA_VOLUME_NORM * 0.4)), 26214u);  // pactl's 40% shows 40
}

TEST(PulseMixerWithoutServer, AnswersAtOnceAndPicksUpAServerThatComesBack) {
    ASSERT_TRUE(testing::requireTool("pulseaudio"));
    const std::string folder = testing::fixtureDir() + "/private-pulse";
    ASSERT_EQ(testing::run("mkdir -p -m 700 '" + folder + "'"), 0);
    // Set before the mixer exists, since libpulse reads PULSE_SERVER when a context is made.
    setenv("PULSE_SERVER", ("unix:" + folder + "/native").c_str(), 1);
    {
        PulseMixer mixer;
        EXPECT_EQ(mixer.getVolume(), 0u);
        EXPECT_NE(mixer.setVolume(65500), 0);
        // A refused write must not linger as the reading.
        EXPECT_EQ(mixer.getVolume(), 0u);

        testing::PrivatePulseServer server(folder);
        ASSERT_TRUE(waitUntil([&] { return server.answers(); }, 5s)) << "the private PulseAudio server did not start";
        // The mixer tries again every 2 seconds.
        EXPECT_TRUE(waitUntil([&] { return mixer.getVolume() == 65535; }, 5s)) << mixer.getVolume();
        EXPECT_EQ(mixer.setVolume(26200), 0);
    }
    unsetenv("PULSE_SERVER");
}

}  // namespace
}  // namespace orlina
