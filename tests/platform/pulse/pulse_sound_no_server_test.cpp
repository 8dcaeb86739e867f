// The sound facility with no sound server to reach: sounds still load and "play" silently,
// keeping time by the wall clock, and one warning says why.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/pulse/pulse_sound_facility.h"
#include "tests/fixtures/audio_fixtures.h"

namespace orlina {
namespace {

using namespace std::chrono_literals;

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(PulseSoundFacilityWithoutServer, PlaysSilentlyOnTheWallClockAndWarnsOnce) {
    const std::string tone = testing::makeTone({"silent_tone", 48000, 16, 2, 5.0, "sine 440", ""}).flac;
    ASSERT_FALSE(tone.empty());
    ::testing::internal::CaptureStderr();
    setenv("PULSE_SERVER", "unix:/nonexistent/orlina-test-socket", 1);
    {
        PulseSoundFacility sounds;
        ASSERT_TRUE(sounds.load(1, tone));
        EXPECT_EQ(sounds.length(1), 5 * 48000);
        sounds.play(1);
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(1s);
        const int64_t f1 = sounds.position(1, SoundUnit::Frames);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_GT(f1 / 48000.0, wall * 0.8);
        EXPECT_LT(f1 / 48000.0, wall * 1.2 + 0.05);

        sounds.pause(1);
        const int64_t held = sounds.position(1, SoundUnit::Frames);
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(sounds.position(1, SoundUnit::Frames), held);
        sounds.setPosition(1, 4000, SoundUnit::Milliseconds);
        EXPECT_EQ(sounds.position(1, SoundUnit::Frames), 4 * 48000);
        sounds.resume(1);
        // Past the end it stays at the end; the background retries keep failing meanwhile.
        std::this_thread::sleep_for(2500ms);
        EXPECT_EQ(sounds.position(1, SoundUnit::Frames), sounds.length(1));
        sounds.stop(1);
        EXPECT_EQ(sounds.position(1, SoundUnit::Milliseconds), 0);
        sounds.play(1);
    }
    unsetenv("PULSE_SERVER");
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(count(warnings, "no sound server"), 1u) << warnings;
}


// Without a server the queued file still follows on the wall clock, so the player moves on to
// it as it would with sound; one of another format is refused as it would be on a stream.
TEST(PulseSoundFacilityWithoutServer, AQueuedFileFollowsOnTheWallClock) {
    const std::string first = testing::makeTone({"silent_first", 44100, 16, 2, 0.5, "sine 440", ""}).flac;
    const std::string next = testing::makeTone({"silent_next", 44100, 16, 2, 1.5, "sine 660", ""}).flac;
    const std::string wider = testing::makeTone({"silent_wider", 48000, 16, 2, 1.0, "sine 660", ""}).flac;
    ASSERT_FALSE(first.empty() || next.empty() || wider.empty());
    ::testing::internal::CaptureStderr();
    setenv("PULSE_SERVER", "unix:/nonexistent/orlina-test-socket", 1);
    {
        std::atomic<bool> widerTurnedDown{false};  // outlives the facility's decoding thread
        PulseSoundFacility sounds;
        ASSERT_TRUE(sounds.load(1, first));
        sounds.observeNext([&](const std::string&, PulseSoundFacility::NextOutcome outcome, const std::string&) {
            if (outcome == PulseSoundFacility::NextOutcome::OtherFormat) widerTurnedDown = true;
        });
        sounds.play(1);
        sounds.pause(1);  // the short first sound waits while the files are decoded
        ASSERT_TRUE(sounds.queueNext(1, wider));
        const auto turnedDownBy = std::chrono::steady_clock::now() + 3s;
        while (!widerTurnedDown && std::chrono::steady_clock::now() < turnedDownBy) std::this_thread::sleep_for(20ms);
        EXPECT_TRUE(widerTurnedDown);
        ASSERT_TRUE(sounds.queueNext(1, next));
        sounds.resume(1);
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        bool followed = false;
        while (!followed && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
            followed = sounds.takeFollowOn(1);
        }
        EXPECT_TRUE(followed);
        EXPECT_EQ(sounds.length(1), 66150);
        EXPECT_LT(sounds.position(1, SoundUnit::Frames), 44100);
    }
    unsetenv("PULSE_SERVER");
    ::testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace orlina
