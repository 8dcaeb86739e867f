// The song device driven by command texts and heard at the test server's null sink, over every
// engine of device_engines.h and every song format: each engine gives the same answers.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <random>
#include <set>
#include <thread>
#include <tuple>

#include "platform/device/device_command.h"
#include "tests/fixtures/audio_fixtures.h"
#include "tests/fixtures/device_songs.h"
#include "tests/fixtures/sink_probe.h"
#include "tests/fixtures/song_formats.h"
#include "tests/platform/device/device_engines.h"

namespace orlina {
namespace {

using namespace orlina::testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct Answer {
    int code;
    std::string text;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Records the sink in the background; the caller starts playback once parec is listening.
std::future<std::vector<int16_t>> recordInBackground(double seconds) {
    auto recording = std::async(std::launch::async, [seconds] { return recordSink(seconds); });
    std::this_thread::sleep_for(300ms);
    return recording;
}

// Which of the song's two tones a short recording holds: 'L', 'H', '.' for silence, '?' otherwise.
char toneHeard(const std::vector<int16_t>& sound) {
    if (rms(sound) < 1000) return '.';
    const size_t frames = sound.size() / 2;
    const double low = goertzel(sound, 0, frames, LowHz), high = goertzel(sound, 0, frames, HighHz);
    return low > 10 * high ? 'L' : high > 10 * low ? 'H' : '?';
}

// The command texts and questions every test sends to the device under test.
class DeviceDriver {
protected:
    std::unique_ptr<MediaDevice> device;

    int send(const std::string& text) { return device->sendString(text, nullptr, 0); }

    Answer ask(const std::string& text) {
        char reply[260];
        std::memset(reply, ' ', sizeof reply - 1);
        reply[sizeof reply - 1] = '\0';
        int code = device->sendString(text, reply, 260);
        return {code, reply};
    }

    int64_t number(const std::string& text) {
        Answer a = ask(text);
        EXPECT_EQ(a.code, 0) << text;
        return std::atoll(a.text.c_str());
    }
    int64_t position(const std::string& alias = "MP3_1") { return number("status " + alias + " position"); }
    std::string mode(const std::string& alias = "MP3_1") { return ask("status " + alias + " mode").text; }
    // Polls the song's mode while it reads "playing", for at most five seconds: the mode seen last.
    std::string modeOncePlayedOut() {
        const auto start = std::chrono::steady_clock::now();
        std::string seen;
        while ((seen = mode()) == "playing" && secondsSince(start) < 5) std::this_thread::sleep_for(5ms);
        return seen;
    }

    int open(const std::string& path, const std::string& alias = "MP3_1") {
        return send("OPEN \"" + path + "\" Type MPEGVIDEO ALIAS " + alias);
    }
};

// ---- Each song format, on each engine ----

using FormatCase = std::tuple<Engine, std::string>;

class FormatTest : public DeviceDriver, public ::testing::TestWithParam<FormatCase> {
protected:
    const SongFormatFixture* song = nullptr;

    void SetUp() override {
        device = std::get<0>(GetParam()).make();
        song = &songFormat(std::get<1>(GetParam()));
        ASSERT_FALSE(song->path.empty()) << "no fixture for " << std::get<1>(GetParam());
    }

    // Runs the case's checks. On a case the engine is known to miss, their failures are printed
    // instead of counted, and the case fails when they pass: the engine meets it now.
    void expectAnswers(const std::function<void()>& checks) {
        const Engine& engine = std::get<0>(GetParam());
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const std::string key = test.substr(0, test.find('/')) + "/" + std::get<1>(GetParam());
        const auto fault = engine.knownFaults.find(key);
        if (fault == engine.knownFaults.end()) {
            checks();
            return;
        }
        ::testing::TestPartResultArray failures;
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            checks();
        }
        std::cout << "Known fault of " << engine.name << " on " << key << ": " << fault->second << "\n";
        for (int i = 0; i < failures.size(); ++i) std::cout << failures.GetTestPartResult(i).message() << "\n";
        EXPECT_GT(failures.size(), 0) << engine.name << " now answers " << key
                                      << " as expected: take it off the engine's known faults";
    }
};

std::string formatCaseName(const ::testing::TestParamInfo<FormatCase>& info) {
    std::string name = std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

// Every format opens halted with its length, plays from its start and after a seek, and closes.
class EveryFormat : public FormatTest {};

TEST_P(EveryFormat, OpensHaltedAtZeroWithItsLengthAndCloses) {
    expectAnswers([&] {
        ASSERT_EQ(open(song->path), 0);
        EXPECT_EQ(mode(), "stopped");
        EXPECT_EQ(position(), 0);
        // A file without a frame count only lets its length be estimated from its first frames.
        EXPECT_NEAR(number("status MP3_1 length"), SongMs, song->exactLength ? 50 : SongMs / 10);
        EXPECT_EQ(send("close MP3_1"), 0);
        EXPECT_EQ(ask("status MP3_1 mode").code, device::ErrorNoSuchAlias);
    });
}

TEST_P(EveryFormat, IsHeardFromTheStartAndAfterASeek) {
    if (!requireSoundServer()) return;
    expectAnswers([&] {
        ASSERT_EQ(open(song->path), 0);
        ASSERT_EQ(send("play MP3_1"), 0);
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(toneHeard(recordSink(0.3)), 'L') << "the low tone at the start";
        EXPECT_EQ(mode(), "playing");

        ASSERT_EQ(send("Seek MP3_1 to 2500"), 0);
        EXPECT_EQ(mode(), "stopped");
        EXPECT_EQ(position(), 2500);
        ASSERT_EQ(send("play MP3_1"), 0);
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(toneHeard(recordSink(0.3)), 'H') << "the high tone after the seek";
        EXPECT_EQ(mode(), "playing");
    });
}

INSTANTIATE_TEST_SUITE_P(song_device_test, EveryFormat,
                         ::testing::Combine(::testing::ValuesIn(deviceEngines()),
                                            ::testing::ValuesIn(songFormatNames())),
                         formatCaseName);

// Timing to the block at the sink, once for each kind of decoder: exact seeks, sections, the end.
class TimedFormat : public FormatTest {};

TEST_P(TimedFormat, SeekMovesExactlyThereAndHalts) {
    if (!requireSoundServer()) return;
    expectAnswers([&] {
        ASSERT_EQ(open(song->path), 0);
        ASSERT_EQ(send("Seek MP3_1 to 1800"), 0);
        EXPECT_EQ(mode(), "stopped");
        EXPECT_EQ(position(), 1800);

        int64_t length = number("status MP3_1 length");
        EXPECT_EQ(send("Seek MP3_1 to -1"), device::ErrorOutOfRange);
        EXPECT_EQ(send("Seek MP3_1 to " + std::to_string(length + 1)), device::ErrorOutOfRange);
        EXPECT_EQ(position(), 1800);
        EXPECT_EQ(mode(), "stopped");

        auto recording = recordInBackground(1.4);
        ASSERT_EQ(send("play MP3_1"), 0);
        std::string blocks = toneBlocks(recording.get());
        // 200 ms of the low tone, then the high one: the song resumed exactly at 1800 ms.
        size_t start = blocks.find_first_not_of('.');
        ASSERT_NE(start, std::string::npos) << blocks;
        size_t change = blocks.find('H', start);
        ASSERT_NE(change, std::string::npos) << blocks;
        EXPECT_NEAR(double(change - start) * BlockMs, ChangeMs - 1800, 30) << blocks;
    });
}

TEST_P(TimedFormat, SectionStopsAtItsEndWithNothingAfter) {
    if (!requireSoundServer()) return;
    expectAnswers([&] {
        ASSERT_EQ(open(song->path), 0);
        auto recording = recordInBackground(2.2);
        ASSERT_EQ(send("play MP3_1 from 1500 to 2500"), 0);
        std::string blocks = toneBlocks(recording.get());

        size_t start = blocks.find_first_not_of('.'), end = blocks.find_last_not_of('.');
        ASSERT_NE(start, std::string::npos) << blocks;
        std::string heard = blocks.substr(start, end - start + 1);
        EXPECT_NEAR(double(std::count(heard.begin(), heard.end(), 'L')) * BlockMs, 500, 40) << blocks;
        EXPECT_NEAR(double(std::count(heard.begin(), heard.end(), 'H')) * BlockMs, 500, 40) << blocks;
        EXPECT_GE((blocks.size() - end - 1) * BlockMs, 300u) << "silence after the section: " << blocks;
        EXPECT_EQ(mode(), "stopped");
        EXPECT_NEAR(position(), 2500, 30);

        // A plain play afterwards runs on past the old end.
        ASSERT_EQ(send("play MP3_1"), 0);
        std::this_thread::sleep_for(400ms);
        EXPECT_EQ(mode(), "playing");
        EXPECT_GT(position(), 2700);
    });
}

TEST_P(TimedFormat, EndOfSongReadsStoppedOnlyAfterItsLastSound) {
    if (!requireSoundServer()) return;
    expectAnswers([&] {
        ASSERT_EQ(open(song->path), 0);
        ASSERT_EQ(send("play MP3_1 from 3400"), 0);
        ASSERT_EQ(modeOncePlayedOut(), "stopped");
        EXPECT_FALSE(device->sounding()) << "a song played out sounds no more";
        // Reported too early, the rest of the song would still reach the sink now.
        double after = rms(recordSink(0.3));
        EXPECT_LT(after, 100) << "still sounding when the song read stopped";
        EXPECT_GE(position(), 3900);
    });
}

// Each engine's own list of the formats whose timing it must keep to the block.
std::vector<FormatCase> timedCases() {
    std::vector<FormatCase> cases;
    for (const Engine& engine : deviceEngines()) {
        for (const std::string& format : engine.timedFormats) cases.emplace_back(engine, format);
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(song_device_test, TimedFormat, ::testing::ValuesIn(timedCases()), formatCaseName);

// ---- The device's other behaviours, on each engine ----

class SongDevice : public DeviceDriver, public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override { device = GetParam().make(); }
};

TEST_P(SongDevice, PositionFollowsTheClockAndPauseFreezesIt) {
    ASSERT_EQ(open(deviceSongs().mp3), 0);
    EXPECT_FALSE(device->sounding()) << "an opened song stands still";
    ASSERT_EQ(send("play MP3_1"), 0);
    EXPECT_EQ(mode(), "playing");
    EXPECT_TRUE(device->sounding());
    std::this_thread::sleep_for(300ms);
    auto start = std::chrono::steady_clock::now();
    int64_t first = position();
    std::this_thread::sleep_for(1200ms);
    double elapsedMs = secondsSince(start) * 1000;
    int64_t second = position();
    EXPECT_NEAR((second - first) / elapsedMs, 1.0, 0.1) << first << " -> " << second << " in " << elapsedMs;

    ASSERT_EQ(send("pause MP3_1"), 0);
    EXPECT_EQ(mode(), "paused");
    EXPECT_FALSE(device->sounding());
    int64_t paused = position();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(position(), paused);

    ASSERT_EQ(send("play MP3_1"), 0);
    EXPECT_EQ(mode(), "playing");
    std::this_thread::sleep_for(300ms);
    int64_t resumed = position();
    EXPECT_GT(resumed, paused);
    EXPECT_LT(resumed, paused + 600);
}

// A plain play while a section still plays lets the song run on past the section's end.
TEST_P(SongDevice, APlainPlayDuringASectionRunsOnPastItsEnd) {
    ASSERT_EQ(open(deviceSongs().wav), 0);
    ASSERT_EQ(send("play MP3_1 from 1500 to 2500"), 0);
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(send("play MP3_1"), 0);
    std::this_thread::sleep_for(1300ms);
    EXPECT_EQ(mode(), "playing");
    EXPECT_GT(position(), 2700);
}

TEST_P(SongDevice, SectionPointsOutsideTheSongAreRefused) {
    ASSERT_EQ(open(deviceSongs().wav), 0);
    for (std::string text : {"play MP3_1 from -1000 to 1000", "play MP3_1 from 3000 to 2000",
                             "play MP3_1 from 1000 to 999999", "play MP3_1 from 999999"}) {
        EXPECT_EQ(send(text), device::ErrorOutOfRange) << text;
        EXPECT_EQ(mode(), "stopped") << text;
        EXPECT_EQ(position(), 0) << text;
    }
}

TEST_P(SongDevice, VolumeFollowsTheCubicCurveAtTheSink) {
    if (!requireSoundServer()) return;
    ASSERT_EQ(open(deviceSongs().wav), 0);
    // Each level is heard from a fresh start, so that no sound buffered at the other level counts.
    auto levelAt = [&](int volume) {
        EXPECT_EQ(send("SetAudio MP3_1 volume to " + std::to_string(volume)), 0);
        EXPECT_EQ(send("play MP3_1 from 0"), 0);
        std::this_thread::sleep_for(300ms);
        return rms(recordSink(0.5));
    };
    double full = levelAt(1000), low = levelAt(370);
    ASSERT_GT(full, 1000) << "nothing heard at full volume";
    EXPECT_NEAR(low / full, 0.37 * 0.37 * 0.37, 0.005);
    EXPECT_EQ(send("SetAudio MP3_1 volume to 1001"), device::ErrorOutOfRange);
    EXPECT_EQ(send("SetAudio MP3_1 volume to -1"), device::ErrorOutOfRange);
}

TEST_P(SongDevice, GainScalesTheSoundBelowTheVolume) {
    if (!requireSoundServer()) return;
    ASSERT_EQ(open(deviceSongs().wav), 0);
    auto levelAt = [&](int gain, int volume) {
        EXPECT_EQ(send("SetAudio MP3_1 gain to " + std::to_string(gain)), 0);
        EXPECT_EQ(send("SetAudio MP3_1 volume to " + std::to_string(volume)), 0);
        EXPECT_EQ(send("play MP3_1 from 0"), 0);
        std::this_thread::sleep_for(300ms);
        return rms(recordSink(0.5));
    };
    const double none = levelAt(0, 1000);
    ASSERT_GT(none, 1000) << "nothing heard without a gain";
    EXPECT_NEAR(20 * std::log10(levelAt(-600, 1000) / none), -6, 0.5);
    // libmpv 0.35 joins its fallback gain to a volume below full a little unevenly (measured with
    // the mpv command line too: -6 dB at volume 37 sounds as -6.7 dB), hence the wider margin.
    const double quiet = levelAt(0, 370);
    EXPECT_NEAR(20 * std::log10(levelAt(-600, 370) / quiet), -6, 1.0) << "the volume changed what the gain does";
    EXPECT_NEAR(20 * std::log10(levelAt(0, 1000) / none), 0, 0.2) << "no gain is not the song as decoded";
    EXPECT_EQ(send("SetAudio MP3_1 gain to 6001"), device::ErrorOutOfRange);
    EXPECT_EQ(send("SetAudio MP3_1 gain to -6001"), device::ErrorOutOfRange);
    EXPECT_EQ(send("SetAudio MP3_2 gain to 0"), device::ErrorNoSuchAlias);
}

TEST_P(SongDevice, SpeedChangesTheTempoButNotThePitch) {
    if (!requireSoundServer()) return;
    ASSERT_EQ(open(deviceSongs().wav), 0);
    ASSERT_EQ(send("set MP3_1 Speed 1500"), 0);
    ASSERT_EQ(send("play MP3_1 from 0"), 0);
    std::this_thread::sleep_for(200ms);
    auto start = std::chrono::steady_clock::now();
    int64_t first = position();
    auto sound = recordSink(0.5);
    double elapsedMs = secondsSince(start) * 1000;
    int64_t second = position();
    EXPECT_NEAR((second - first) / elapsedMs, 1.5, 0.15) << first << " -> " << second << " in " << elapsedMs;
    const size_t frames = sound.size() / 2;
    double kept = goertzel(sound, 0, frames, LowHz), raised = goertzel(sound, 0, frames, LowHz * 1.5);
    EXPECT_GT(kept, 10 * raised) << "440 Hz " << kept << ", 660 Hz " << raised;

    // Below a quarter of the speed the song may go silent, but its position moves on at that
    // speed; speed 0 crawls on at the slowest speed instead of stopping the song.
    const std::pair<int, double> slow[] = {{100, 0.1}, {0, 0.0}};
    for (const auto& [speed, factor] : slow) {
        SCOPED_TRACE(speed);
        ASSERT_EQ(send("set MP3_1 Speed " + std::to_string(speed)), 0);
        EXPECT_EQ(mode(), "playing");
        std::this_thread::sleep_for(200ms);
        start = std::chrono::steady_clock::now();
        first = position();
        std::this_thread::sleep_for(1000ms);
        elapsedMs = secondsSince(start) * 1000;
        second = position();
        EXPECT_EQ(mode(), "playing");
        EXPECT_GT(second, first);
        EXPECT_NEAR((second - first) / elapsedMs, factor, 0.05) << first << " -> " << second << " in " << elapsedMs;
    }
    EXPECT_EQ(send("set MP3_1 Speed -1"), device::ErrorOutOfRange);
}

TEST_P(SongDevice, PreparedNextFollowsWithoutGapAndTheCommandsAnswerAsBefore) {
    if (!requireSoundServer()) return;
    const std::string song = deviceSongs().wav;
    ASSERT_EQ(open(song), 0);
    ASSERT_TRUE(device->prepareNext("MP3_1", song));
    auto recording = recordInBackground(1.5);
    ASSERT_EQ(send("play MP3_1 from 3500"), 0);
    ASSERT_EQ(modeOncePlayedOut(), "stopped");
    EXPECT_EQ(position(), SongMs);
    EXPECT_EQ(number("status MP3_1 length"), SongMs);
    ASSERT_EQ(send("close MP3_1"), 0);
    ASSERT_EQ(open(song), 0);
    EXPECT_EQ(number("status MP3_1 length"), SongMs);
    ASSERT_EQ(send("play MP3_1"), 0);
    EXPECT_EQ(mode(), "playing");
    EXPECT_LT(position(), 1000);
    // The end's high tone, then the beginning's low tone, with no silent block between. (A slow
    // build may let the output run dry once just after the play: only the join counts.)
    std::string blocks = toneBlocks(recording.get());
    size_t high = blocks.find('H'), low = blocks.find('L', high == std::string::npos ? 0 : high);
    ASSERT_NE(high, std::string::npos) << blocks;
    ASSERT_NE(low, std::string::npos) << blocks;
    size_t lastHigh = blocks.rfind('H', low);
    EXPECT_EQ(blocks.substr(lastHigh, low - lastHigh).find('.'), std::string::npos) << blocks;
}

// A prepared file that turns out not to play changes nothing: the song ends as it did, and the
// open of that file fails at once, as an open of it always did.
TEST_P(SongDevice, APreparedFileThatCannotPlayLeavesTheSongToEndAsBefore) {
    const std::string dir = fixtureDir() + "/unplayable_next";
    fs::create_directories(dir);
    const std::string notes = dir + "/notes.mp3";
    std::ofstream(notes) << "these are not the sounds you are looking for\n";
    ASSERT_EQ(open(deviceSongs().wav), 0);
    // A device may refuse it at once (the song engine reads its header) or take it and find out
    // at the song's end (libmpv): the answers that follow are the same either way.
    device->prepareNext("MP3_1", notes);
    ASSERT_EQ(send("play MP3_1 from 3700"), 0);
    ASSERT_EQ(modeOncePlayedOut(), "stopped");
    EXPECT_EQ(position(), SongMs);
    EXPECT_EQ(number("status MP3_1 length"), SongMs);
    ASSERT_EQ(send("close MP3_1"), 0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(open(notes), device::ErrorCannotOpen);
    EXPECT_LT(secondsSince(start), 2.0);
    EXPECT_EQ(ask("status MP3_1 mode").code, device::ErrorNoSuchAlias);
    // Stopped at its end instead, the song is there to be played again.
    ASSERT_EQ(open(deviceSongs().wav), 0);
    device->prepareNext("MP3_1", notes);
    ASSERT_EQ(send("play MP3_1 from 3700"), 0);
    modeOncePlayedOut();
    EXPECT_EQ(send("stop MP3_1"), 0);
    EXPECT_EQ(send("Seek MP3_1 to 0"), 0);
    EXPECT_EQ(position(), 0);
    ASSERT_EQ(send("play MP3_1"), 0);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(mode(), "playing");
    EXPECT_GT(position(), 100);
}

// Anything but the close and open of the prepared file, arriving once the song's last sound was
// heard and the prepared file sounds, brings back the song as it stands once played out: silent,
// at its end, and a plain play plays nothing more of it, or of the prepared file.
TEST_P(SongDevice, InterruptedInItsLastSoundTheSongIsPlayedOutAsBefore) {
    if (!requireSoundServer()) return;
    const std::string song = deviceSongs().wav;
    const std::pair<const char*, std::function<void()>> interruptions[] = {
        {"dropped", [&] { device->dropNext("MP3_1"); }},
        {"stopped", [&] { EXPECT_EQ(send("stop MP3_1"), 0); }},
        {"paused", [&] { EXPECT_EQ(send("pause MP3_1"), 0); }},
    };
    for (const auto& [what, interrupt] : interruptions) {
        SCOPED_TRACE(what);
        ASSERT_EQ(open(song), 0);
        ASSERT_TRUE(device->prepareNext("MP3_1", song));
        ASSERT_EQ(send("play MP3_1 from 3600"), 0);
        ASSERT_EQ(modeOncePlayedOut(), "stopped");
        interrupt();
        EXPECT_EQ(position(), SongMs);
        EXPECT_NE(mode(), "playing");
        EXPECT_EQ(send("play MP3_1"), 0);
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(mode(), "stopped");
        EXPECT_EQ(position(), SongMs);
        EXPECT_LT(rms(recordSink(0.4)), 100) << "the prepared file still sounds";
        // The song itself is there to be played again.
        ASSERT_EQ(send("play MP3_1 from 0"), 0);
        std::this_thread::sleep_for(400ms);
        EXPECT_EQ(mode(), "playing");
        EXPECT_GT(position(), 100);
        EXPECT_EQ(send("close MP3_1"), 0);
    }
}

TEST_P(SongDevice, ClosedOrUnknownAliasRefusesEverythingAndKeepsTheBuffer) {
    auto untouched = [&](const std::string& text) {
        char reply[260];
        std::strcpy(reply, "untouched");
        int code = device->sendString(text, reply, sizeof reply);
        EXPECT_EQ(code, device::ErrorNoSuchAlias) << text;
        EXPECT_STREQ(reply, "untouched") << text;
    };
    const char* commands[] = {"status MP3_1 mode", "status MP3_1 length", "status MP3_1 position",
                              "play MP3_1",        "pause MP3_1",         "stop MP3_1",
                              "Seek MP3_1 to 0",   "close MP3_1",         "set MP3_1 Speed 1000"};
    for (const char* text : commands) untouched(text);
    ASSERT_EQ(open(deviceSongs().wav), 0);
    ASSERT_EQ(send("close MP3_1"), 0);
    for (const char* text : commands) untouched(text);
}

TEST_P(SongDevice, UnplayableFilesFailAndLeaveNoAlias) {
    const std::string dir = fixtureDir() + "/unplayable";
    fs::create_directories(dir + "/folder.mp3");
    std::ofstream(dir + "/notes.mp3") << "these are not the sounds you are looking for\n";
    std::ofstream(dir + "/empty.mp3");
    // Random bytes hold many a false frame sync; they must not be taken for a song.
    std::mt19937 random(26);
    std::ofstream noise(dir + "/noise.mp3", std::ios::binary);
    for (int i = 0; i < 64 * 1024; ++i) noise.put(char(random() & 0xff));
    noise.close();
    for (std::string path : {dir + "/notes.mp3", dir + "/empty.mp3", dir + "/noise.mp3", dir + "/folder.mp3",
                             dir + "/missing.mp3"}) {
        EXPECT_EQ(open(path), device::ErrorCannotOpen) << path;
        EXPECT_EQ(ask("status MP3_1 mode").code, device::ErrorNoSuchAlias) << path;
    }
    ASSERT_EQ(open(deviceSongs().ogg), 0);
    EXPECT_EQ(open(deviceSongs().wav), device::ErrorAliasInUse);
    EXPECT_NEAR(number("status MP3_1 length"), SongMs, 50);
}

// Relative names are opened from the fixture folder, as the player opens playlist entries.
TEST_P(SongDevice, AnyFileNameOpensAsThatFile) {
    const std::string dir = fixtureDir() + "/names";
    fs::create_directories(dir + "/av:");
    const std::vector<std::string> names = {
        "with space.wav", "quote\"inside.wav", "bytes\xff\xfe\x80.wav", "a\" alias X", "colon:name.wav",
        "av:/x", "-", "--ao=null", "~tilde.wav", "x\" Type MPEGVIDEO ALIAS MP3_2", "tab\tand\nnewline.wav"};
    for (const auto& name : names) fs::copy_file(deviceSongs().wav, dir + "/" + name);

    std::string here = fs::current_path();
    fs::current_path(dir);
    std::vector<std::string> paths = names;
    paths.push_back("av://x");  // a protocol to mpv, a folder "av:" and a file "x" to us
    for (const auto& name : names) paths.push_back(dir + "/" + name);
    for (const auto& path : paths) {
        EXPECT_EQ(open(path), 0) << path;
        EXPECT_NEAR(number("status MP3_1 length"), SongMs, 50) << path;
        EXPECT_EQ(send("close MP3_1"), 0) << path;
        EXPECT_EQ(ask("status X mode").code, device::ErrorNoSuchAlias) << path;
        EXPECT_EQ(ask("status MP3_2 mode").code, device::ErrorNoSuchAlias) << path;
    }
    fs::current_path(here);
}

TEST_P(SongDevice, TwoAliasesSoundAtTheSameTime) {
    if (!requireSoundServer()) return;
    ASSERT_EQ(open(deviceSongs().wav, "MP3_1"), 0);
    ASSERT_EQ(open(deviceSongs().mp3, "mp3_2"), 0);
    ASSERT_EQ(send("play MP3_1 from 0"), 0);
    ASSERT_EQ(send("play MP3_2 from 2000"), 0);
    std::this_thread::sleep_for(300ms);
    auto sound = recordSink(0.5);
    const size_t frames = sound.size() / 2;
    double low = goertzel(sound, 0, frames, LowHz), high = goertzel(sound, 0, frames, HighHz);
    double neither = goertzel(sound, 0, frames, 660);
    EXPECT_GT(low, 10 * neither);
    EXPECT_GT(high, 10 * neither);
    EXPECT_NEAR(low / high, 1.0, 0.3);
    EXPECT_EQ(send("close MP3_2"), 0);
    EXPECT_EQ(mode("MP3_1"), "playing");
}

// The A-B worker sends sections while the main thread asks its questions, and another alias
// opens and closes meanwhile. Run under ThreadSanitizer too.
TEST_P(SongDevice, TwoThreadsSendAtOnce) {
    ASSERT_EQ(open(deviceSongs().mp3), 0);
    ASSERT_EQ(send("play MP3_1"), 0);
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::thread worker([&] {
        for (int i = 0; i < 15; ++i) {
            if (send("play MP3_1 from 500 to 1500") != 0) ++failures;
            std::this_thread::sleep_for(40ms);
        }
        done = true;
    });
    std::thread other([&] {
        for (int i = 0; i < 3 && !done; ++i) {
            if (open(deviceSongs().ogg, "MP3_2") != 0 || send("play MP3_2") != 0 || send("close MP3_2") != 0) {
                ++failures;
            }
        }
    });
    const std::set<std::string> modes = {"playing", "stopped", "seeking"};
    int asked = 0;
    while (!done) {
        Answer m = ask("status MP3_1 mode");
        EXPECT_EQ(m.code, 0);
        EXPECT_TRUE(modes.count(m.text)) << m.text;
        int64_t p = position();
        EXPECT_GE(p, 0);
        EXPECT_LE(p, 1600);
        ++asked;
    }
    worker.join();
    other.join();
    EXPECT_EQ(failures, 0);
    EXPECT_GT(asked, 10);
}

// Without a sound server songs still open and keep their timing, and one warning says why. The
// device is made without the server too, since an engine may connect when it is made.
TEST_P(SongDevice, WithoutSoundServerSongsPlaySilentlyWithOneWarning) {
    const DeviceSongs& songs = deviceSongs();
    device.reset();
    setenv("PULSE_SERVER", "unix:/nonexistent/orlina-no-server", 1);
    ::testing::internal::CaptureStderr();
    device = GetParam().make();
    ASSERT_EQ(open(songs.wav), 0);
    ASSERT_EQ(open(songs.ogg, "MP3_2"), 0);
    std::string warnings = ::testing::internal::GetCapturedStderr();
    unsetenv("PULSE_SERVER");
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
    EXPECT_NE(warnings.find("without sound"), std::string::npos) << warnings;

    ASSERT_EQ(send("play MP3_1"), 0);
    std::this_thread::sleep_for(200ms);
    auto start = std::chrono::steady_clock::now();
    int64_t first = position();
    std::this_thread::sleep_for(1000ms);
    double elapsedMs = secondsSince(start) * 1000;
    EXPECT_NEAR((position() - first) / elapsedMs, 1.0, 0.1);
}

INSTANTIATE_TEST_SUITE_P(song_device_test, SongDevice, ::testing::ValuesIn(deviceEngines()),
                         [](const ::testing::TestParamInfo<Engine>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orlina
