// The song engine tells the main loop when a song's last sound has been heard, so that a loop
// that sleeps while nothing moves learns of the end at once.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/pulse/pulse_connection.h"
#include "platform/song_engine/song_engine_device.h"
#include "tests/fixtures/device_songs.h"
#include "tests/fixtures/sink_probe.h"

namespace orlina::testing {
namespace {

using namespace std::chrono_literals;

class SongEngineWake : public ::testing::Test {
protected:
    // Called on a decoding thread.
    void soundOver() {
        std::lock_guard<std::mutex> hold(mutex);
        ++overs;
        changed.notify_all();
    }
    bool overWithin(std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> hold(mutex);
        return changed.wait_for(hold, limit, [this] { return overs > 0; });
    }
    std::string mode() {
        char reply[64] = {};
        return device.sendString("status MP3_1 mode", reply, sizeof reply) == 0 ? reply : "(refused)";
    }

    std::mutex mutex;
    std::condition_variable changed;
    int overs = 0;
    PulseConnection connection{"song engine wake test"};
    SongEngineDevice device{connection, [this] { soundOver(); }};
    PulseConnection::ThreadStopper stopper{connection};
};

TEST_F(SongEngineWake, TheEndOfASongOrSectionIsToldOnceItIsHeard) {
    if (!requireSoundServer()) return;
    const std::string& wav = deviceSongWav();
    ASSERT_FALSE(wav.empty());
    ASSERT_EQ(device.sendString("open \"" + wav + "\" type mpegvideo alias MP3_1", nullptr, 0), 0);

    // Paused and stopped songs have no end to tell.
    ASSERT_EQ(device.sendString("play MP3_1", nullptr, 0), 0);
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(device.sendString("pause MP3_1", nullptr, 0), 0);
    EXPECT_FALSE(overWithin(700ms));

    ASSERT_EQ(device.sendString("play MP3_1 from 3500", nullptr, 0), 0);
    ASSERT_TRUE(overWithin(5000ms)) << "the song's end was never told";
    EXPECT_EQ(mode(), "stopped") << "told before the song reads stopped";

    overs = 0;
    ASSERT_EQ(device.sendString("play MP3_1 from 1000 to 1400", nullptr, 0), 0);
    ASSERT_TRUE(overWithin(5000ms)) << "the section's end was never told";
    EXPECT_EQ(mode(), "stopped");
}

}  // namespace
}  // namespace orlina::testing
