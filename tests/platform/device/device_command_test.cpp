// Reading the song device's command texts: what each text asks for, and what is refused.
#include <gtest/gtest.h>

#include "platform/device/device_command.h"

namespace orlina::device {
namespace {

using namespace std::string_literals;

// Builds the record an accepted OPEN should give. The alias is passed in lower case, since the
// parser is expected to fold it: ALIAS MP3_1 in the text becomes mp3_1 here.
Command open(std::string path, std::string alias) {
    Command c;
    c.verb = Verb::Open;
    c.path = std::move(path);
    c.alias = std::move(alias);
    return c;
}

// The value stays 0 for verbs that take no number, so the comparison also demands that the parser
// leaves it at 0 for them.
Command on(Verb verb, std::string alias, int64_t value = 0) {
    Command c;
    c.verb = verb;
    c.alias = std::move(alias);
    c.value = value;
    return c;
}

// An absent point differs from a point at zero: "FROM 0" gives from = 0, while a plain play gives
// no value for either point.
Command play(std::optional<int64_t> from, std::optional<int64_t> to) {
    Command c = on(Verb::Play, "mp3_1");
    c.from = from;
    c.to = to;
    return c;
}

Command status(StatusItem item) {
    Command c = on(Verb::Status, "mp3_1");
    c.item = item;
    return c;
}

TEST(DeviceCommandTest, AcceptedTextsAndWhatTheyAskFor) {
    // Keywords match in either case and the alias is lowered, but the quoted path is kept byte for
    // byte, even with tabs, line breaks or invalid UTF-8. Numbers may carry a plus or minus and
    // reach both ends of int64_t. A negative position is accepted at this stage, because the text
    // alone does not say how long the song is.
    const struct {
        std::string text;
        Command expected;
    } rows[] = {
        {"OPEN \"/m/a b.mp3\" Type MPEGVIDEO ALIAS MP3_1", open("/m/a b.mp3", "mp3_1")},
        {"open \"/m/x.mp3\" alias Mp3_2", open("/m/x.mp3", "mp3_2")},
        {"open\"x.mp3\"alias a", open("x.mp3", "a")},
        {"OPEN \"x.mp3\" ALIAS a TYPE mpegvideo", open("x.mp3", "a")},
        // The path runs to the last quote: nothing inside it can name another alias.
        {"OPEN \"a\" alias X\" Type MPEGVIDEO ALIAS MP3_1", open("a\" alias X", "mp3_1")},
        {"OPEN \"x\" Type MPEGVIDEO ALIAS MP3_2\" Type MPEGVIDEO ALIAS MP3_1",
         open("x\" Type MPEGVIDEO ALIAS MP3_2", "mp3_1")},
        {"OPEN \"\"\"\" Type MPEGVIDEO ALIAS MP3_1", open("\"\"", "mp3_1")},
        {"OPEN \"/m/\xff\xfe\t\n.mp3\" Type MPEGVIDEO ALIAS MP3_1", open("/m/\xff\xfe\t\n.mp3", "mp3_1")},
        {"play MP3_1", play(std::nullopt, std::nullopt)},
        {"PLAY mp3_1 FROM 0", play(0, std::nullopt)},
        {"play MP3_1 from 1000 to 5000", play(1000, 5000)},
        {"play MP3_1 to 5000", play(std::nullopt, 5000)},
        {"play MP3_1 from -1000 to +500", play(-1000, 500)},
        {"play MP3_1 from -9223372036854775808 to 9223372036854775807", play(INT64_MIN, INT64_MAX)},
        {" \tplay\t MP3_1  ", play(std::nullopt, std::nullopt)},
        {"pause MP3_1", on(Verb::Pause, "mp3_1")},
        {"stop MP3_1", on(Verb::Stop, "mp3_1")},
        {"close MP3_1", on(Verb::Close, "mp3_1")},
        {"Seek MP3_1 to -5000", on(Verb::Seek, "mp3_1", -5000)},
        {"SetAudio MP3_1 volume to 370", on(Verb::SetVolume, "mp3_1", 370)},
        {"setaudio mp3_1 VOLUME TO 0", on(Verb::SetVolume, "mp3_1", 0)},
        {"SetAudio MP3_1 gain to -650", on(Verb::SetGain, "mp3_1", -650)},
        {"setaudio mp3_1 GAIN TO +300", on(Verb::SetGain, "mp3_1", 300)},
        {"set MP3_1 Speed 1500", on(Verb::SetSpeed, "mp3_1", 1500)},
        {"status MP3_1 mode", status(StatusItem::Mode)},
        {"STATUS MP3_1 Length", status(StatusItem::Length)},
        {"status MP3_1 position", status(StatusItem::Position)},
    };
    for (const auto& row : rows) {
        Command parsed;
        EXPECT_EQ(parseCommand(row.text, parsed), DeviceOk) << row.text;
        // The whole record is compared, so a field the text does not mention must still hold its
        // default. The message leaves out from, to and item; look at those first if the printed
        // parts seem right.
        EXPECT_TRUE(parsed == row.expected) << row.text << " -> path [" << parsed.path << "] alias ["
                                           << parsed.alias << "] value " << parsed.value;
    }
}

TEST(DeviceCommandTest, RefusedTextsLeaveTheRecordAlone) {
    // The first word decides the code: an unknown or missing verb gives ErrorUnknownCommand, and a
    // known verb with a wrong remainder gives ErrorSyntax. The limits are tested one step past
    // int64_t, at 9223372036854775808 and -9223372036854775809.
    const struct {
        // A std::string, because one row holds a zero byte inside its path. The s suffix on that
        // literal keeps the full length, where a plain literal would end at the zero byte and test
        // a different text.
        std::string text;
        int code;
    } rows[] = {
        {"", ErrorUnknownCommand},
        {"   ", ErrorUnknownCommand},
        {"resume MP3_1", ErrorUnknownCommand},
        {"playing MP3_1", ErrorUnknownCommand},
        {"\"play\" MP3_1", ErrorUnknownCommand},
        {"OPEN \"\" Type MPEGVIDEO ALIAS MP3_1", ErrorSyntax},
        {"OPEN \"/a.mp3 Type MPEGVIDEO ALIAS MP3_1", ErrorSyntax},
        {"OPEN /a.mp3 alias x", ErrorSyntax},
        {"OPEN", ErrorSyntax},
        {"OPEN \"/a.mp3\" Type WAVEAUDIO ALIAS x", ErrorSyntax},
        {"OPEN \"/a.mp3\" Type MPEGVIDEO", ErrorSyntax},
        {"OPEN \"/a.mp3\" alias", ErrorSyntax},
        {"OPEN \"/a.mp3\" alias x alias y", ErrorSyntax},
        {"OPEN \"/a.mp3\" alias x extra", ErrorSyntax},
        {"OPEN \"/a\0b.mp3\" alias x"s, ErrorSyntax},
        {"play", ErrorSyntax},
        {"play MP3_1 from", ErrorSyntax},
        {"play MP3_1 from 1.5", ErrorSyntax},
        {"play MP3_1 from 1e3", ErrorSyntax},
        {"play MP3_1 from --5", ErrorSyntax},
        {"play MP3_1 from +", ErrorSyntax},
        {"play MP3_1 from 9223372036854775808", ErrorSyntax},
        {"play MP3_1 from -9223372036854775809", ErrorSyntax},
        {"play MP3_1 to 5 from 1", ErrorSyntax},
        {"play MP3_1 from 1 from 2", ErrorSyntax},
        {"pause MP3_1 now", ErrorSyntax},
        {"pause", ErrorSyntax},
        {"seek MP3_1 5000", ErrorSyntax},
        {"seek MP3_1 to", ErrorSyntax},
        {"seek MP3_1 to start", ErrorSyntax},
        {"setaudio MP3_1 volume 370", ErrorSyntax},
        {"setaudio MP3_1 gain -650", ErrorSyntax},
        {"setaudio MP3_1 gain to -6.5", ErrorSyntax},
        {"setaudio MP3_1 gain to 100 volume", ErrorSyntax},
        {"setaudio MP3_1 treble to 3", ErrorSyntax},
        {"set MP3_1 speed", ErrorSyntax},
        {"set MP3_1 time format ms", ErrorSyntax},
        {"status MP3_1 volume", ErrorSyntax},
        {"status MP3_1", ErrorSyntax},
        {"status MP3_1 mode mode", ErrorSyntax},
    };
    // Neither field is at its default, so a parser that cleared the record before failing would be
    // noticed as well as one that filled it halfway.
    const Command untouched = open("keep", "me");
    for (const auto& row : rows) {
        // A fresh copy for each row keeps one row's damage from showing up as a failure of the
        // next.
        Command parsed = untouched;
        EXPECT_EQ(parseCommand(row.text, parsed), row.code) << row.text;
        EXPECT_TRUE(parsed == untouched) << row.text;
    }
}

}  // namespace
}  // namespace orlina::device
