// The sound facility against a real PulseAudio server with a null sink: what it plays is
// recorded at the sink's monitor. Runs under tests/harness.sh.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/pulse/pulse_sound_facility.h"
#include "tests/fixtures/audio_fixtures.h"
#include "tests/fixtures/scratch_folder.h"
#include "tests/fixtures/sink_probe.h"

namespace orlina {
namespace {

using namespace std::chrono_literals;
using testing::ToneSpec;

// Half of full scale, as the fixtures are made: the RMS of the tone at full volume.
constexpr double kFullRms = 0.5 * 32767 / 1.41421356;
constexpr double kSilentRms = 60;  // dither and rounding only

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 3s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

class PulseSoundFacilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing::requireSoundServer());
        ASSERT_EQ(testing::run("pactl set-sink-volume @DEFAULT_SINK@ 100%"), 0);
        tone = fixture({"tone440", 44100, 16, 2, 6.0, "sine 440", ""});
        ASSERT_FALSE(tone.empty());
        sounds.observeNext([this](const std::string& path, Outcome outcome, const std::string&) {
            std::lock_guard<std::mutex> lock(seenMutex);
            seen.emplace_back(path, outcome);
        });
    }

    using Outcome = PulseSoundFacility::NextOutcome;
    // Waits until the decoding thread has told what became of the file queued from `path`.
    bool told(const std::string& path, Outcome outcome, std::chrono::milliseconds limit = 5s) {
        const std::string file = std::filesystem::absolute(path).native();
        return waitUntil(
            [&] {
                std::lock_guard<std::mutex> lock(seenMutex);
                return std::find(seen.begin(), seen.end(), std::pair{file, outcome}) != seen.end();
            },
            limit);
    }

    static std::string fixture(const ToneSpec& tone) { return testing::makeTone(tone).flac; }

    // Starts sound 1 and waits until the server plays it.
    void playAndSettle(int sound = 1) {
        sounds.play(sound);
        ASSERT_TRUE(waitUntil([&] { return sounds.position(sound, SoundUnit::Frames) > 0; }))
            << "the position never left 0";
        std::this_thread::sleep_for(150ms);
    }

    // Output that starts or stops reaches the monitor after the buffer's latency.
    static double levelAfterSettling() {
        std::this_thread::sleep_for(300ms);
        return testing::rms(testing::recordSink(0.4));
    }

    // Before the facility, so that they outlive its decoding thread.
    std::mutex seenMutex;
    std::vector<std::pair<std::string, Outcome>> seen;
    PulseSoundFacility sounds;
    std::string tone;
};

TEST_F(PulseSoundFacilityTest, PlaysTheTonePauseSilencesItAndResumeBringsItBack) {
    ASSERT_TRUE(sounds.load(1, tone));
    EXPECT_FALSE(sounds.sounding(1)) << "a sound loaded stands still";
    playAndSettle();
    EXPECT_TRUE(sounds.sounding(1));
    const auto playing = testing::recordSink(0.4);
    EXPECT_NEAR(testing::rms(playing), kFullRms, kFullRms * 0.2);
    EXPECT_NEAR(testing::toneFrequency(playing), 440, 10);

    sounds.pause(1);
    EXPECT_FALSE(sounds.sounding(1));
    EXPECT_LT(levelAfterSettling(), kSilentRms);
    sounds.resume(1);
    EXPECT_TRUE(sounds.sounding(1));
    EXPECT_NEAR(levelAfterSettling(), kFullRms, kFullRms * 0.2);

    // A pause that comes while the new stream is still being set up holds as well.
    // Its position holds too, and runs on from there after resume.
    sounds.play(1);
    sounds.pause(1);
    EXPECT_LT(levelAfterSettling(), kSilentRms);
    const int64_t held = sounds.position(1, SoundUnit::Frames);
    EXPECT_LT(held, 44100 / 10);
    sounds.resume(1);
    EXPECT_NEAR(levelAfterSettling(), kFullRms, kFullRms * 0.2);
    const int64_t resumed = sounds.position(1, SoundUnit::Frames);
    EXPECT_GT(resumed, held);
    EXPECT_LT(resumed, held + 44100);
}

TEST_F(PulseSoundFacilityTest, VolumeActsAtOnceOnACubicScale) {
    ASSERT_TRUE(sounds.load(1, tone));
    playAndSettle();
    const double full = testing::rms(testing::recordSink(0.3));
    ASSERT_GT(full, kFullRms * 0.8);

    sounds.setVolume(1, 50);  // (1/2)^3 of the amplitude
    EXPECT_NEAR(levelAfterSettling() / full, 0.125, 0.03);
    sounds.setVolume(1, 0);
    EXPECT_LT(levelAfterSettling(), kSilentRms);
    sounds.setVolume(1, 100);
    EXPECT_NEAR(levelAfterSettling() / full, 1.0, 0.15);

    // A volume set while stopped holds for the next play.
    sounds.stop(1);
    sounds.setVolume(1, 0);
    playAndSettle();
    EXPECT_LT(testing::rms(testing::recordSink(0.3)), kSilentRms);
}

TEST_F(PulseSoundFacilityTest, EachFilePlaysAtItsOwnRateWidthAndChannels) {
    struct Case {
        ToneSpec tone;
        double hz;
    };
    // A tone played at the wrong rate would come out at another pitch.
    const Case cases[] = {
        {{"pitch_48k", 48000, 16, 2, 3.0, "sine 1000", ""}, 1000},
        {{"pitch_22k_mono8", 22050, 8, 1, 3.0, "sine 700", ""}, 700},
        {{"pitch_24bit", 96000, 24, 2, 3.0, "sine 500", ""}, 500},
        {{"pitch_6ch", 44100, 16, 6, 3.0, "sine 600 sine 600 sine 600 sine 600 sine 600 sine 600", ""}, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tone.name);
        const std::string path = fixture(c.tone);
        ASSERT_FALSE(path.empty());
        ASSERT_TRUE(sounds.load(1, path));
        EXPECT_EQ(sounds.sampleRate(1), int64_t{c.tone.rate}) << "the rate that turns frames into time";
        playAndSettle();
        const auto heard = testing::recordSink(0.4);
        EXPECT_GT(testing::rms(heard), kFullRms * 0.3);
        EXPECT_NEAR(testing::toneFrequency(heard), c.hz, c.hz * 0.02);
    }
}

TEST_F(PulseSoundFacilityTest, PositionsInFramesAndMillisecondsAgreeAndFollowTheWallClock) {
    ASSERT_TRUE(sounds.load(1, tone));
    EXPECT_EQ(sounds.length(1), 6 * 44100);
    EXPECT_EQ(sounds.position(1, SoundUnit::Frames), 0);
    playAndSettle();

    const auto t0 = std::chrono::steady_clock::now();
    const int64_t f0 = sounds.position(1, SoundUnit::Frames);
    std::this_thread::sleep_for(1s);
    const int64_t f1 = sounds.position(1, SoundUnit::Frames);
    const int64_t ms1 = sounds.position(1, SoundUnit::Milliseconds);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double advanced = double(f1 - f0) / 44100;
    EXPECT_GT(advanced, wall * 0.7);
    EXPECT_LT(advanced, wall * 1.3);
    EXPECT_NEAR(double(ms1), f1 * 1000.0 / 44100, 60);

    sounds.pause(1);
    std::this_thread::sleep_for(300ms);
    const int64_t held = sounds.position(1, SoundUnit::Frames);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(sounds.position(1, SoundUnit::Frames), held);
    EXPECT_GE(held, f1);
}

TEST_F(PulseSoundFacilityTest, StopGoesBackToTheStartAndResumePlaysFromThere) {
    ASSERT_TRUE(sounds.load(1, tone));
    playAndSettle();
    std::this_thread::sleep_for(500ms);
    sounds.stop(1);
    EXPECT_EQ(sounds.position(1, SoundUnit::Frames), 0);
    EXPECT_LT(levelAfterSettling(), kSilentRms);
    EXPECT_EQ(sounds.position(1, SoundUnit::Frames), 0);

    // Resume after a stop starts from the beginning; so does play while playing or paused.
    sounds.resume(1);
    ASSERT_TRUE(waitUntil([&] { return sounds.position(1, SoundUnit::Frames) > 0; }));
    EXPECT_LT(sounds.position(1, SoundUnit::Milliseconds), 1000);
    EXPECT_NEAR(levelAfterSettling(), kFullRms, kFullRms * 0.2);
    std::this_thread::sleep_for(1s);
    sounds.pause(1);
    sounds.play(1);
    EXPECT_LT(sounds.position(1, SoundUnit::Milliseconds), 500);
    EXPECT_NEAR(levelAfterSettling(), kFullRms, kFullRms * 0.2);
}

TEST_F(PulseSoundFacilityTest, SetPositionTakesFramesOrMillisecondsAndClampsToTheSound) {
    ASSERT_TRUE(sounds.load(1, tone));
    playAndSettle();
    sounds.pause(1);
    const int64_t length = sounds.length(1);
    struct Case {
        int64_t value;
        SoundUnit unit;
        int64_t frames;
    };
    const Case cases[] = {
        {2000, SoundUnit::Milliseconds, 88200}, {44100, SoundUnit::Frames, 44100},
        {1, SoundUnit::Milliseconds, 44},       {-5, SoundUnit::Frames, 0},
        {length + 10, SoundUnit::Frames, length}, {INT64_MAX, SoundUnit::Milliseconds, length},
        {INT64_MIN, SoundUnit::Milliseconds, 0},
    };
    for (const Case& c : cases) {
        sounds.setPosition(1, c.value, c.unit);
        EXPECT_EQ(sounds.position(1, SoundUnit::Frames), c.frames) << c.value;
        EXPECT_EQ(sounds.position(1, SoundUnit::Milliseconds), c.frames * 1000 / 44100) << c.value;
    }
    // A position set while paused stays put.
    sounds.setPosition(1, 44100, SoundUnit::Frames);
    EXPECT_LT(levelAfterSettling(), kSilentRms);
    EXPECT_EQ(sounds.position(1, SoundUnit::Frames), 44100);

    // While playing, a position past the end leaves the sound silent at its end.
    sounds.resume(1);
    sounds.setPosition(1, length + 44100, SoundUnit::Frames);
    EXPECT_LT(levelAfterSettling(), kSilentRms);
    EXPECT_EQ(sounds.position(1, SoundUnit::Frames), length);

    // A seek while playing plays on from there.
    sounds.setPosition(1, 3000, SoundUnit::Milliseconds);
    ASSERT_TRUE(waitUntil([&] { return sounds.position(1, SoundUnit::Frames) > 3 * 44100; }));
    EXPECT_NEAR(levelAfterSettling(), kFullRms, kFullRms * 0.2);
}

TEST_F(PulseSoundFacilityTest, ASoundPlayedToItsEndFallsSilentAtItsLength) {
    const std::string shortTone = fixture({"short_tone", 44100, 16, 2, 0.3, "sine 440", ""});
    ASSERT_TRUE(sounds.load(1, shortTone));
    sounds.play(1);
    ASSERT_TRUE(waitUntil([&] { return sounds.position(1, SoundUnit::Frames) == sounds.length(1); }));
    EXPECT_FALSE(sounds.sounding(1)) << "a sound played out sounds no more";
    EXPECT_LT(levelAfterSettling(), kSilentRms);
    EXPECT_EQ(sounds.position(1, SoundUnit::Frames), sounds.length(1));
    sounds.resume(1);  // nothing left to play
    EXPECT_EQ(sounds.position(1, SoundUnit::Frames), sounds.length(1));
}

// The longest run of silent frames between the first and the last sound of a recording.
size_t longestSilence(const std::vector<int16_t>& stereo) {
    const size_t frames = stereo.size() / 2;
    auto loud = [&](size_t i) { return std::abs(stereo[2 * i]) > 64 || std::abs(stereo[2 * i + 1]) > 64; };
    size_t first = 0, last = frames;
    while (first < frames && !loud(first)) ++first;
    while (last > first && !loud(last - 1)) --last;
    size_t longest = 0, run = 0;
    for (size_t i = first; i < last; ++i) {
        run = loud(i) ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

TEST_F(PulseSoundFacilityTest, AQueuedFileFollowsWithoutAGapAndBecomesTheSound) {
    const std::string first = fixture({"first_tone", 44100, 16, 2, 0.5, "sine 440", ""});
    const std::string next = fixture({"next_tone", 44100, 16, 2, 1.5, "sine 660", ""});
    const std::string wider = fixture({"wider_tone", 48000, 16, 2, 1.0, "sine 660", ""});
    ASSERT_TRUE(sounds.load(1, first));
    // Held paused while the files are decoded, so that a slow decode cannot let the short first
    // sound play out before anything is queued.
    sounds.play(1);
    sounds.pause(1);
    ASSERT_TRUE(sounds.queueNext(1, wider));
    EXPECT_TRUE(told(wider, Outcome::OtherFormat)) << "another rate cannot follow on one stream";
    ASSERT_TRUE(sounds.queueNext(1, next));
    ASSERT_TRUE(told(next, Outcome::Decoded));
    EXPECT_FALSE(sounds.queueNext(1, next)) << "a second file waits its turn";
    EXPECT_FALSE(sounds.takeFollowOn(1));
    std::this_thread::sleep_for(300ms);  // anything heard before the pause has passed the monitor
    auto recording = std::async(std::launch::async, [] { return testing::recordSink(1.5); });
    std::this_thread::sleep_for(300ms);
    sounds.resume(1);
    ASSERT_TRUE(waitUntil([&] { return sounds.takeFollowOn(1); })) << "never went on into the queued file";
    EXPECT_FALSE(sounds.takeFollowOn(1)) << "a follow-on is told once";
    EXPECT_EQ(sounds.length(1), 66150);
    EXPECT_LT(sounds.position(1, SoundUnit::Frames), 44100);
    const auto heard = recording.get();
    EXPECT_LT(longestSilence(heard), 220u) << "a gap of 5 ms or more where the files join";
    EXPECT_NEAR(testing::toneFrequency(testing::recordSink(0.3)), 660, 15);
}

// Dropped while it is still decoded, before its sound began, or after it began but before the
// caller took it, the queued file leaves the sound as it would stand had it played out alone:
// at its end, silent.
TEST_F(PulseSoundFacilityTest, ADroppedFileLeavesTheSoundPlayedOutAlone) {
    const std::string first = fixture({"first_tone", 44100, 16, 2, 0.5, "sine 440", ""});
    const std::string next = fixture({"next_tone", 44100, 16, 2, 1.5, "sine 660", ""});
    enum class When { WhileDecoded, BeforeItsSound, AfterItsSoundBegan };
    for (When when : {When::WhileDecoded, When::BeforeItsSound, When::AfterItsSoundBegan}) {
        SCOPED_TRACE(int(when));
        ASSERT_TRUE(sounds.load(1, first));
        sounds.play(1);
        sounds.pause(1);  // the short first sound waits while the next is decoded
        ASSERT_TRUE(sounds.queueNext(1, next));
        if (when == When::WhileDecoded) {
            sounds.dropNext(1);
            // Whether the decode was cut short or had ended, nothing of it is kept.
            std::this_thread::sleep_for(300ms);
        } else {
            ASSERT_TRUE(told(next, Outcome::Decoded));
        }
        sounds.resume(1);
        // The sound answers for the queued file once it has played on into it.
        if (when == When::AfterItsSoundBegan) {
            ASSERT_TRUE(waitUntil([&] { return sounds.length(1) == 66150; }));
        }
        if (when != When::WhileDecoded) sounds.dropNext(1);
        ASSERT_TRUE(waitUntil([&] { return sounds.position(1, SoundUnit::Frames) == 22050; }));
        EXPECT_EQ(sounds.length(1), 22050);
        EXPECT_LT(levelAfterSettling(), kSilentRms);
        EXPECT_EQ(sounds.position(1, SoundUnit::Frames), 22050);
        EXPECT_FALSE(sounds.takeFollowOn(1));
    }
}

// A file decoded only after the sound has played out (a long file, a busy machine) starts then,
// from its beginning, on a stream of its own: auto-next a moment late instead of not at all. A
// sound already over takes no file, and one that does not decode leaves the sound at its end.
// The decoding thread is held up here by a pipe queued first for another sound: opening it waits
// for a writer.
TEST_F(PulseSoundFacilityTest, AFileDecodedAfterTheSoundEndedStartsThen) {
    const std::string first = fixture({"first_tone", 44100, 16, 2, 0.3, "sine 440", ""});
    const std::string next = fixture({"next_tone", 44100, 16, 2, 1.5, "sine 660", ""});
    const std::string broken = testing::fixtureDir() + "/half_next.flac";
    std::vector<uint8_t> bytes = testing::readBytes(next);
    bytes.resize(bytes.size() / 2);
    testing::writeBytes(broken, bytes);
    testing::ScratchFolder folder;
    const std::string pipe = folder.path() + "/held.flac";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

    ASSERT_TRUE(sounds.load(1, first));
    sounds.play(1);
    ASSERT_TRUE(waitUntil([&] { return sounds.position(1, SoundUnit::Frames) == sounds.length(1); }));
    EXPECT_FALSE(sounds.queueNext(1, next)) << "a sound that has played out took a file to follow";

    for (const std::string& late : {broken, next}) {
        SCOPED_TRACE(late);
        ASSERT_TRUE(sounds.load(1, first));
        ASSERT_TRUE(sounds.load(2, tone));
        ASSERT_TRUE(sounds.queueNext(2, pipe));
        sounds.play(1);
        ASSERT_TRUE(sounds.queueNext(1, late));
        ASSERT_TRUE(waitUntil([&] { return sounds.position(1, SoundUnit::Frames) == sounds.length(1); }));
        EXPECT_LT(levelAfterSettling(), kSilentRms);
        EXPECT_FALSE(sounds.takeFollowOn(1));
        { std::ofstream writer(pipe); }  // lets the decoding thread go on
        ASSERT_TRUE(told(pipe, Outcome::Failed));
        if (late == broken) {
            ASSERT_TRUE(told(late, Outcome::Failed));
            std::this_thread::sleep_for(100ms);
            EXPECT_FALSE(sounds.takeFollowOn(1)) << "a file that did not decode followed";
            EXPECT_EQ(sounds.position(1, SoundUnit::Frames), 13230);
        } else {
            ASSERT_TRUE(told(late, Outcome::Decoded));
        }
    }
    ASSERT_TRUE(waitUntil([&] { return sounds.takeFollowOn(1); })) << "the late file never started";
    EXPECT_EQ(sounds.length(1), 66150);
    EXPECT_LT(sounds.position(1, SoundUnit::Frames), 44100) << "not from its beginning";
    const auto heard = testing::recordSink(0.4);
    EXPECT_NEAR(testing::rms(heard), kFullRms, kFullRms * 0.2);
    EXPECT_NEAR(testing::toneFrequency(heard), 660, 15);
}

TEST_F(PulseSoundFacilityTest, AFailedLoadKeepsTheSoundAlreadyHeld) {
    const std::string other = fixture({"other_tone", 44100, 16, 2, 2.0, "sine 660", ""});
    const std::string broken = testing::fixtureDir() + "/broken.flac";
    std::vector<uint8_t> bytes = testing::readBytes(other);
    bytes.resize(bytes.size() / 2);
    testing::writeBytes(broken, bytes);
    const std::string notFlac = testing::fixtureDir() + "/song.mp3";
    testing::writeBytes(notFlac, {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0, 0xff, 0xfb});

    ASSERT_TRUE(sounds.load(1, tone));
    playAndSettle();
    for (const std::string& bad : {broken, notFlac, testing::fixtureDir() + "/missing.flac"}) {
        EXPECT_FALSE(sounds.load(1, bad)) << bad;
        EXPECT_TRUE(sounds.exists(1));
        EXPECT_EQ(sounds.length(1), 6 * 44100);
    }
    EXPECT_NEAR(levelAfterSettling(), kFullRms, kFullRms * 0.2);

    // A good load replaces the sound, stopped at its start at full volume.
    sounds.setVolume(1, 0);
    ASSERT_TRUE(sounds.load(1, other));
    EXPECT_EQ(sounds.length(1), 2 * 44100);
    EXPECT_EQ(sounds.position(1, SoundUnit::Frames), 0);
    EXPECT_LT(levelAfterSettling(), kSilentRms);
    playAndSettle();
    const auto heard = testing::recordSink(0.4);
    EXPECT_NEAR(testing::rms(heard), kFullRms, kFullRms * 0.2);
    EXPECT_NEAR(testing::toneFrequency(heard), 660, 15);
}

TEST_F(PulseSoundFacilityTest, NumbersWithoutASoundAnswerMinusOneAndIgnoreCommands) {
    EXPECT_FALSE(sounds.load(2, testing::fixtureDir() + "/missing.flac"));
    EXPECT_FALSE(sounds.exists(2));
    EXPECT_EQ(sounds.length(2), -1);
    EXPECT_EQ(sounds.sampleRate(2), -1);
    EXPECT_EQ(sounds.position(2, SoundUnit::Frames), -1);
    EXPECT_EQ(sounds.position(2, SoundUnit::Milliseconds), -1);
    sounds.play(2);
    sounds.pause(2);
    sounds.resume(2);
    sounds.stop(2);
    sounds.setVolume(2, 50);
    sounds.setPosition(2, 100, SoundUnit::Frames);
    EXPECT_FALSE(sounds.exists(2));
    EXPECT_FALSE(sounds.sounding(2));

    ASSERT_TRUE(sounds.load(1, tone));
    ASSERT_TRUE(sounds.load(3, tone));
    playAndSettle(3);
    sounds.freeAll();
    EXPECT_FALSE(sounds.exists(1));
    EXPECT_FALSE(sounds.exists(3));
    EXPECT_LT(levelAfterSettling(), kSilentRms);
}


// A sound started before the server answers (the connection still being made, or the server
// gone) plays on the wall clock; once the server answers it is heard from where it stands,
// without waiting for a pause and resume. The server appears late here: the facility is
// pointed at a socket the real server only starts listening on after the sound has begun.
TEST(PulseSoundFacilityLateServer, APlayingSoundIsHeardOnceTheServerAnswers) {
    ASSERT_TRUE(testing::requireSoundServer());
    ASSERT_EQ(testing::run("pactl set-sink-volume @DEFAULT_SINK@ 100%"), 0);
    const std::string tone = testing::makeTone({"late_tone", 44100, 16, 2, 8.0, "sine 440", ""}).flac;
    ASSERT_FALSE(tone.empty());
    testing::ScratchFolder folder;
    const std::string socket = folder.path() + "/late.sock";
    setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
    int module = -1;
    {
        PulseSoundFacility sounds;
        ASSERT_TRUE(sounds.load(1, tone));
        sounds.play(1);
        std::this_thread::sleep_for(500ms);
        EXPECT_GT(sounds.position(1, SoundUnit::Milliseconds), 300) << "the wall clock keeps the time";

        module = std::atoi(testing::capture("env -u PULSE_SERVER pactl load-module module-native-protocol-unix "
                                            "auth-anonymous=1 socket=" + socket).c_str());
        ASSERT_GT(module, 0);
        // The facility tries again every 2 s; the recordings below go through the same socket.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        double level = 0;
        while (std::chrono::steady_clock::now() < deadline && level < kFullRms * 0.8)
            level = testing::rms(testing::recordSink(0.3));
        EXPECT_NEAR(level, kFullRms, kFullRms * 0.2) << "still silent after the server answered";
        const int64_t heardAt = sounds.position(1, SoundUnit::Milliseconds);
        EXPECT_GT(heardAt, 1000);
        EXPECT_LT(heardAt, 7000);
        EXPECT_NEAR(testing::toneFrequency(testing::recordSink(0.3)), 440, 15);
    }
    unsetenv("PULSE_SERVER");
    if (module > 0) testing::run("pactl unload-module " + std::to_string(module));
}

}  // namespace
}  // namespace orlina
