// The channel's command texts and how it reads the device's replies.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include "playback/media_channel.h"
#include "tests/doubles/simple_doubles.h"

namespace orlina {
namespace {

using testing::TestPlatform;

// Sees what each call hands the device: the text, the reply buffer as it arrives and its size.
struct ProbeDevice : MediaDevice {
    // modeOnArrival holds the shared channel mode at the moment of the call, which a test could
    // not see once the channel function has returned.
    struct Call {
        std::string command;
        bool hasReply = false;
        size_t size = 0;
        std::string bufferOnArrival;
        int64_t modeOnArrival = -1;
    };
    std::vector<Call> calls;
    int code = 0;
    std::string answer;

    // Records the call first and answers second, so bufferOnArrival shows what the channel put
    // there and not the reply. It copies all size bytes without looking for a terminator. With a
    // code other than 0 the buffer is left untouched, which is how the tests get a refused query.
    int sendString(const std::string& command, char* reply, size_t size) override {
        Call call{command, reply != nullptr, size, reply ? std::string(reply, size) : "", state().channelMode};
        calls.push_back(call);
        if (code == 0 && reply && size > 0) {
            std::strncpy(reply, answer.c_str(), size - 1);
            // strncpy() writes no terminator when the answer fills the size - 1 characters it may
            // copy, so one is set here: after the answer, or in the last byte if the answer is
            // cut.
            reply[std::min(answer.size(), size - 1)] = '\0';
        }
        return code;
    }
};

class ChannelTest : public ::testing::Test {
protected:
    TestPlatform doubles;
    ProbeDevice probe;
    // Takes over the platform of the doubles and swaps only the device, so the channel functions
    // talk to the probe while the other parts stay as they were.
    void SetUp() override {
        Platform p = platform();
        p.device = &probe;
        installPlatform(p);
    }
};

TEST_F(ChannelTest, EachOperationSendsItsTextExactly) {
    struct Row {
        std::function<void()> call;
        std::string text;
        bool query;
    };
    // Numbers go out as given: the factor of ten for volume and speed is in the test's own
    // arguments (37 * 10 arrives as 370), and negative positions such as -5000 are not clamped.
    const Row rows[] = {
        {[] { channel::open(1, "/home/ann/My Music/a b.mp3"); },
         "OPEN \"/home/ann/My Music/a b.mp3\" Type MPEGVIDEO ALIAS MP3_1", false},
        {[] { channel::close(1); }, "close MP3_1", false},
        {[] { channel::close(2); }, "close MP3_2", false},
        {[] { channel::play(1); }, "play MP3_1", false},
        {[] { channel::playFromStart(1); }, "play MP3_1 from 0", false},
        {[] { channel::playSection(1, 1000, 5000); }, "play MP3_1 from 1000 to 5000", false},
        {[] { channel::playSection(1, -1000, 0); }, "play MP3_1 from -1000 to 0", false},
        {[] { channel::pause(1); }, "pause MP3_1", false},
        {[] { channel::stop(1); }, "stop MP3_1", false},
        {[] { channel::seek(1, -5000); }, "Seek MP3_1 to -5000", false},
        {[] { channel::setVolume(1, 37 * 10); }, "SetAudio MP3_1 volume to 370", false},
        {[] { channel::setVolume(1, 0); }, "SetAudio MP3_1 volume to 0", false},
        {[] { channel::setSpeed(1, 100 * 10); }, "set MP3_1 Speed 1000", false},
        {[] { channel::setSpeed(1, 0); }, "set MP3_1 Speed 0", false},
        {[] { channel::queryMode(1); }, "status MP3_1 mode", true},
        {[] { channel::queryLength(1); }, "status MP3_1 length", true},
        {[] { channel::queryPosition(1); }, "status MP3_1 position", true},
    };
    for (const auto& row : rows) {
        probe.calls.clear();
        row.call();
        ASSERT_EQ(probe.calls.size(), 1u) << row.text;
        const auto& call = probe.calls[0];
        EXPECT_EQ(call.command, row.text);
        EXPECT_EQ(call.hasReply, row.query) << row.text;
        EXPECT_EQ(call.size, row.query ? 260u : 0u) << row.text;
        if (row.query) {
            // A query blanks the whole buffer before it asks, the last byte included. If the
            // device writes nothing, the channel then reads blanks and not the rest of an earlier
            // reply.
            EXPECT_EQ(call.bufferOnArrival, std::string(260, ' ')) << row.text;
        }
    }
}

// The device reports success as 0. open() turns that into 1 and a code such as 263 into 0, while
// the other commands hand the code back as it is, so callers must not test both in the same way.
TEST_F(ChannelTest, ReturnCodesPassThroughAndOpenAnswersOneOrZero) {
    probe.code = 0;
    EXPECT_EQ(channel::open(1, "/a.mp3"), 1);
    EXPECT_EQ(channel::play(1), 0);
    probe.code = 263;
    EXPECT_EQ(channel::open(1, "/a.mp3"), 0);
    // The plus turns each lambda into a plain function pointer. Lambdas have types of their own,
    // and a braced list of different types could not be looped over.
    for (auto op : {+[] { return channel::close(1); }, +[] { return channel::play(1); },
                    +[] { return channel::playFromStart(1); }, +[] { return channel::pause(1); },
                    +[] { return channel::stop(1); }, +[] { return channel::seek(1, 10); },
                    +[] { return channel::setVolume(1, 5); }, +[] { return channel::setSpeed(1, 5); },
                    +[] { return channel::playSection(1, 1, 2); }}) {
        EXPECT_EQ(op(), 263);
    }
}

// Only the three exact words in small letters give a mode. A longer word ("playing "), a shorter
// one ("stop") or another case gives ModeNone, and so does a good word that comes with an error
// code.
TEST_F(ChannelTest, ModeReplyIsComparedWholeAndInItsOwnCase) {
    const struct {
        std::string reply;
        int code;
        ChannelMode mode;
    } rows[] = {
        {"stopped", 0, ModeStopped}, {"playing", 0, ModePlaying},  {"paused", 0, ModePaused},
        {"Playing", 0, ModeNone},    {"STOPPED", 0, ModeNone},     {"seeking", 0, ModeNone},
        {"not ready", 0, ModeNone},  {"", 0, ModeNone},            {"playing ", 0, ModeNone},
        {"stop", 0, ModeNone},       {"playing", 263, ModeNone},
    };
    for (const auto& row : rows) {
        // Start from a mode other than ModeNone, so that a row expecting ModeNone also shows that
        // the old value was replaced.
        state().channelMode = ModePaused;
        probe.answer = row.reply;
        probe.code = row.code;
        probe.calls.clear();
        EXPECT_EQ(channel::queryMode(1), row.mode) << '"' << row.reply << "\" code " << row.code;
        EXPECT_EQ(state().channelMode, row.mode) << row.reply;
        // Cleared before the device is asked, not only after.
        EXPECT_EQ(probe.calls.at(0).modeOnArrival, ModeNone);
    }
}

// Leading white space and one sign are accepted, then digits are read up to the first other
// character: "12ab" gives 12, "0x10" stops at the x and gives 0, and "- 5" gives 0 because a blank
// follows the sign. Values beyond 64 bits stop at the nearest limit instead of wrapping round.
TEST_F(ChannelTest, NumberRepliesAreReadLikeTheDeviceWritesThem) {
    const struct {
        std::string reply;
        int64_t value;
    } rows[] = {
        {"4000", 4000},
        {" \t+12", 12},
        {"-250", -250},
        {"12ab", 12},
        {"1 2", 1},
        {"abc", 0},
        {"", 0},
        {"- 5", 0},
        {"0x10", 0},
        {std::string(260, ' '), 0},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"99999999999999999999", INT64_MAX},
        {"-99999999999999999999", INT64_MIN},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(channel::parseNumberReply(row.reply.c_str()), row.value) << '"' << row.reply << '"';
    }
}

// A query gives its result twice, as the return value and in the player state, and the two must
// agree after a failure too.
TEST_F(ChannelTest, QueriesStoreTheirResultAndAFailedOneReadsZero) {
    probe.answer = "183000";
    EXPECT_EQ(channel::queryLength(1), 183000);
    EXPECT_EQ(state().channelLength, 183000);
    probe.answer = "4711";
    EXPECT_EQ(channel::queryPosition(1), 4711);
    EXPECT_EQ(state().currentPosition, 4711);

    // A refused query leaves the blanks, whatever the device might have meant to say.
    probe.code = 263;
    EXPECT_EQ(channel::queryLength(1), 0);
    // The 183000 stored by the earlier query must not survive the refused one.
    EXPECT_EQ(state().channelLength, 0);
    EXPECT_EQ(channel::queryPosition(1), 0);
    EXPECT_EQ(state().currentPosition, 0);
}

// Against the modelled device: a song's life through the channel.
class ChannelOnModelTest : public ::testing::Test {
protected:
    TestPlatform doubles;
};

TEST_F(ChannelOnModelTest, PathWithBlanksOpensAndClosedChannelReadsZero) {
    doubles.device.songs["/home/ann/My Music/long song.mp3"] = 183000;
    EXPECT_EQ(channel::open(1, "/home/ann/My Music/long song.mp3"), 1);
    EXPECT_EQ(channel::queryLength(1), 183000);
    EXPECT_EQ(channel::queryMode(1), ModeStopped);
    EXPECT_EQ(channel::close(1), 0);

    // A value that no reply gives here, so the 0 below can only come from the query itself.
    state().currentPosition = 99;
    EXPECT_EQ(channel::queryMode(1), ModeNone);
    EXPECT_EQ(channel::queryLength(1), 0);
    EXPECT_EQ(channel::queryPosition(1), 0);
    EXPECT_EQ(state().currentPosition, 0);
    EXPECT_EQ(channel::open(1, "/home/ann/missing.mp3"), 0);
}

// A paused channel goes on with the same plain play command that starts it, so two plays and one
// pause are all that is sent.
TEST_F(ChannelOnModelTest, PauseThenPlaySendsNoResume) {
    doubles.device.songs["/a.mp3"] = 5000;
    channel::open(1, "/a.mp3");
    channel::play(1);
    channel::pause(1);
    EXPECT_EQ(channel::queryMode(1), ModePaused);
    channel::play(1);
    EXPECT_EQ(channel::queryMode(1), ModePlaying);
    auto sent = doubles.device.takeCommands();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "pause MP3_1"), 1);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "play MP3_1"), 2);
    for (const auto& c : sent) EXPECT_EQ(c.find("resume"), std::string::npos) << c;
}

// The A-B worker sends sections while the main thread asks for the position: every text must
// arrive whole, never mixed with the other thread's.
TEST_F(ChannelOnModelTest, TextsFromTwoThreadsNeverMix) {
    doubles.device.songs["/a.mp3"] = 60000;
    channel::open(1, "/a.mp3");
    // Throw away the OPEN command, so that the count of 4000 below holds the texts of the two
    // loops alone.
    doubles.device.takeCommands();
    std::thread worker([] {
        // Both ends move together, which keeps every section 49000 long. A text with numbers from
        // two different calls would break that distance.
        for (int i = 0; i < 2000; ++i) channel::playSection(1, 1000 + i, 50000 + i);
    });
    for (int i = 0; i < 2000; ++i) channel::seek(1, i);
    // Wait for the worker before the commands are read, or its last texts could be missing from
    // the list.
    worker.join();
    auto sent = doubles.device.takeCommands();
    ASSERT_EQ(sent.size(), 4000u);
    int sections = 0, seeks = 0;
    for (const auto& c : sent) {
        int64_t a, b;
        char tail;
        // The %c at the end catches leftovers: a whole text ends after the second number and gives
        // 2, while one more character would give 3. "play MP3_1 from 1005 to 50005" gives 2 and a
        // difference of 49000.
        if (std::sscanf(c.c_str(), "play MP3_1 from %ld to %ld%c", &a, &b, &tail) == 2 && b - a == 49000) {
            ++sections;
        } else if (std::sscanf(c.c_str(), "Seek MP3_1 to %ld%c", &a, &tail) == 1) {
            ++seeks;
        } else {
            ADD_FAILURE() << "mixed text: " << c;
        }
    }
    EXPECT_EQ(sections, 2000);
    EXPECT_EQ(seeks, 2000);
}

}  // namespace
}  // namespace orlina
