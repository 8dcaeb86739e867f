/*
 * Pins down the texts the player shows for times, lengths, file paths and banners, including the
 * odd results for negative, huge and unscalable input. The plain formatters are checked with
 * tables of input and expected text. The Display tests call the drawing functions and read back
 * the texts, slider and bar states and drawn banners from the toolkit double. Which format a
 * position gets depends on mode fields in the shared player state, so the tests that depend on
 * those fields reset them first and then set what they need.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/controls.h"
#include "core/player_state.h"
#include "platform/toolkit.h"
#include "tests/doubles/simple_doubles.h"
#include "ui/display_format.h"

namespace orlina {
namespace {

using testing::TestPlatform;

// The 64-bit type matters for the products below: 1234 hours is 4442400000 ms, more than a 32-bit
// int holds.
constexpr int64_t Hour = 3600000;

// Each field is divided out towards zero, written as a number and cut to its first two characters.
// The largest int64_t is 2562047788015 h, 12 min and 55 s, hence "25:12:55"; the smallest gives
// the same fields with a minus sign, cut to "-2", "-1" and "-5".
TEST(TimeFormats, Milliseconds) {
    struct Case {
        int64_t ms;
        const char* text;
    } cases[] = {
        {0, "00:00:00"},
        {3723000, "01:02:03"},
        {59999, "00:00:59"},
        {60000, "00:01:00"},
        {86400000, "24:00:00"},  // hours do not wrap at 24
        {99 * Hour + 59 * 60000 + 59999, "99:59:59"},
        {100 * Hour, "10:00:00"},     // only the first two digits of 100
        {1234 * Hour + 5000, "12:00:05"},
        {-1000, "00:00:-1"},
        {-61000, "00:-1:-1"},
        {-15 * Hour, "-1:00:00"},     // "-15" cut to two characters
        {std::numeric_limits<int64_t>::max(), "25:12:55"},
        {std::numeric_limits<int64_t>::min(), "-2:-1:-5"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatMs(c.ms), c.text) << c.ms;
}

TEST(TimeFormats, SoundFramesAtAFixed44100) {
    // At 44100 frames a second, a minute is 2646000 frames and an hour 158760000. Division drops
    // the part second, so 44099 frames still read as zero.
    struct Case {
        int64_t frames;
        const char* text;
    } cases[] = {
        {0, "00:00:00"},
        {44099, "00:00:00"},
        {44100, "00:00:01"},  // also for a 48000 Hz file, which then runs ahead
        {48000, "00:00:01"},
        {2646000, "00:01:00"},
        {158760000 + 2646000 * 2 + 44100 * 3, "01:02:03"},
        {158760000LL * 100, "10:00:00"},
        {-44100, "00:00:-1"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatSoundFrames(c.frames), c.text) << c.frames;
}

// The length comes from vbrSeconds, and the position is divided by channel units per header
// second: 400000 / 200 = 2000, and 100000 / 2000 = 50 s. With 0 header seconds, or 400 / 500 = 0
// in whole numbers, there is nothing to divide by, so 100000 ms shows as 1:40. In the last row the
// smallest int64_t over -1 has no 64-bit result, yet the call must still return.
TEST(TimeFormats, VbrLengthAndPosition) {
    resetPlayerState();
    PlayerState& s = state();
    struct Case {
        int64_t isVbr, vbrSeconds, channelLength, position;
        const char* length;
        const char* text;
    } cases[] = {
        // The channel reports 400 s for a song the header says is 200 s: positions run at half speed.
        {1, 200, 400000, 100000, "00:03:20", "00:00:50"},
        {1, 261, 261000, 130500, "00:04:21", "00:02:10"},
        {1, 3723, 3723000, 3723000, "01:02:03", "01:02:03"},
        {1, 60 * 3600 + 5, 216005000, 216005000, "00:00:05", "00:00:05"},  // hours wrap at 60
        {0, 200, 400000, 100000, "00:00:00", "00:00:00"},
        // No scale to form: the channel's own time is shown.
        {1, 0, 400000, 100000, "00:00:00", "00:01:40"},
        {1, 500, 400, 100000, "00:08:20", "00:01:40"},
        {1, -1, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::min(), "00:00:-1", "00:00:01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vbrSeconds);
        s.isVbr = c.isVbr;
        s.vbrSeconds = c.vbrSeconds;
        s.channelLength = c.channelLength;
        EXPECT_EQ(formatVbrLength(), c.length);
        EXPECT_EQ(formatVbrPosition(c.position), c.text);
    }
}

TEST(TimeFormats, MovieFrames) {
    resetPlayerState();
    // movieInfo serves as frames per second here. Whole-number division turns frame -1 into 0 s at
    // rates of 2 and 25 but into -1 s at rate 1. Rates of zero or below give a zero time instead
    // of a division.
    struct Case {
        int64_t rate, frames;
        const char* text;
    } cases[] = {
        {25, 0, "00:00:00"},
        {25, 25 * 3723, "01:02:03"},
        {25, -1, "00:00:00"},  // a paused movie reports frame -1
        {2, -1, "00:00:00"},
        {1, -1, "00:00:-1"},
        {0, 1000, "00:00:00"},
        {-25, 1000, "00:00:00"},
        {30, 30LL * 3600 * 150, "15:00:00"},  // hours unwrapped; 150 h reads as its first two digits
    };
    for (const Case& c : cases) {
        state().movieInfo = c.rate;
        EXPECT_EQ(formatMovieTime(c.frames), c.text) << c.rate << " " << c.frames;
    }
}

TEST(Rounding, LengthsRoundToTheNearest) {
    EXPECT_EQ(roundLength(0.0), 0);
    EXPECT_EQ(roundLength(1000.4), 1000);
    EXPECT_EQ(roundLength(1000.5), 1001);
    EXPECT_EQ(roundLength(999.6), 1000);
    EXPECT_EQ(roundLength(-2.6), -3);
    EXPECT_EQ(roundLength(std::nan("")), 0);
    // These values do not fit an int64_t, and a plain cast of them would be undefined. Only the
    // side of zero is checked, so the exact limit stays free.
    EXPECT_GT(roundLength(1e300), 0);
    EXPECT_LT(roundLength(-std::numeric_limits<double>::infinity()), 1);
}

// Gives each test a main window with the info text, the position text, the slider and the bar, on
// a freshly reset player state. A test then sets the mode fields that choose the format.
class Display : public ::testing::Test {
protected:
    void SetUp() override {
        resetPlayerState();
        tk.openWindow(MainWindow, 0, 0, 800, 400, "", 0);
        tk.createText(InfoText, 0, 0, 300, 60, "", false);
        tk.createText(PositionText, 0, 0, 300, 20, "", false);
        tk.createSlider(PositionSlider, 0, 0, 300, 20, 0, 1000000000, false);
        tk.createProgress(PositionBar, 0, 0, 300, 20, 0, 1000000000);
        // No test shows position 77, so finding it later proves that the bar was not touched.
        tk.setState(PositionBar, 77);
    }
    // Must stay declared before tk, which binds to its member, since members are initialised in
    // declaration order.
    TestPlatform platform;
    testing::ToolkitDouble& tk = platform.toolkit;
};

// The gap is exactly 52 spaces; the movie line uses 50, so the two cannot share this helper.
std::string line(const std::string& position, const std::string& length) {
    return "Position:" + position + std::string(52, ' ') + "Songlength: " + length;
}

TEST_F(Display, PositionLineByBackEnd) {
    PlayerState& s = state();
    s.musicActive = 1;
    showPosition(3723000, 7200000.4);
    EXPECT_EQ(tk.text(PositionText), line("01:02:03", "02:00:00"));
    EXPECT_EQ(tk.state(PositionSlider), 3723000);
    EXPECT_EQ(tk.state(PositionBar), 3723000);

    showPosition(1000, 59999.5);  // the length rounds up to a full minute
    EXPECT_EQ(tk.text(PositionText), line("00:00:01", "00:01:00"));

    s.isVbr = 1;
    s.vbrSeconds = 200;
    s.channelLength = 400000;
    // The 400 s passed as the length does not reach the text: a VBR song shows its header's 200 s,
    // and the position is halved to match.
    showPosition(100000, 400000.0);
    EXPECT_EQ(tk.text(PositionText), line("00:00:50", "00:03:20"));

    // isVbr is still 1 from the step before, so this also shows that the VBR times are not used
    // once FLAC is the active back end. Both arguments are now sound frames, and the slider
    // receives them unconverted.
    s.musicActive = 0;
    s.flacActive = 1;
    showPosition(44100 * 61, 44100.0 * 120);
    EXPECT_EQ(tk.text(PositionText), line("00:01:01", "00:02:00"));
    EXPECT_EQ(tk.state(PositionSlider), 44100 * 61);
}

TEST_F(Display, WithoutAModeOnlyTheControlsMove) {
    tk.setText(PositionText, "before");
    showPosition(500, 1000.0);
    EXPECT_EQ(tk.text(PositionText), "before");
    EXPECT_EQ(tk.state(PositionSlider), 500);
    EXPECT_EQ(tk.state(PositionBar), 500);
}

// A length of zero or less leaves no position to show: the slider drops from 300 to 0, while the
// bar keeps the 77 from SetUp.
TEST_F(Display, ZeroLengthResetsTheSliderButNotTheBar) {
    state().musicActive = 1;
    tk.setState(PositionSlider, 300);
    for (double length : {0.0, -5.0}) {
        showPosition(500, length);
        EXPECT_EQ(tk.state(PositionSlider), 0);
        EXPECT_EQ(tk.state(PositionBar), 77);
    }
}

TEST_F(Display, MoviePositionLine) {
    state().movieInfo = 25;
    state().movieLength = 25 * 3723;
    showMoviePosition(25 * 61);
    EXPECT_EQ(tk.text(PositionText),
              "Position:00:01:01" + std::string(50, ' ') + "Movielength: 01:02:03");
    EXPECT_EQ(tk.state(PositionSlider), 25 * 61);
    showMoviePosition(-1);
    EXPECT_EQ(tk.text(PositionText), "Position:00:00:00" + std::string(50, ' ') + "Movielength: 01:02:03");
}

// A path of n characters, each telling its own position modulo 10.
std::string path(size_t n) {
    // path(12) is "123456789012", so a character lost or doubled at a line break changes the text.
    std::string p;
    for (size_t i = 1; i <= n; ++i) p += static_cast<char>('0' + i % 10);
    return p;
}

// The first line takes 52 characters, not counting "File:". A rest of up to 57 stays on the second
// line, otherwise 56 go there; then up to 60 stay on the third, otherwise 58 go there, and the
// fourth takes all that is left. So 109 splits as 52 + 57, 110 as 52 + 56 + 2, and 400 ends with a
// line of 234.
TEST_F(Display, FileLineBreaks) {
    struct Case {
        size_t length;
        std::vector<size_t> lines;  // characters of the path on each line
    } cases[] = {
        {0, {0}},          {1, {1}},           {52, {52}},          {53, {52, 1}},
        {109, {52, 57}},   {110, {52, 56, 2}}, {168, {52, 56, 60}}, {169, {52, 56, 58, 3}},
        {400, {52, 56, 58, 234}},
    };
    for (const Case& c : cases) {
        std::string p = path(c.length);
        showFileLine(p);
        std::string expected = "File:";
        size_t from = 0;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            if (i > 0) expected += "\n";
            expected += p.substr(from, c.lines[i]);
            from += c.lines[i];
        }
        EXPECT_EQ(tk.text(InfoText), expected) << c.length;
    }
}

TEST_F(Display, FileLineNeverSplitsACharacter) {
    // 51 letters, then "é" (two bytes in UTF-8) as the 52nd character, then "ü" as the 53rd.
    std::string p = std::string(51, 'a') + "\xC3\xA9" + "\xC3\xBC";
    // The first line holds 52 characters but 53 bytes; a break counted in bytes would cut the "é"
    // in half.
    showFileLine(p);
    EXPECT_EQ(tk.text(InfoText), "File:" + std::string(51, 'a') + "\xC3\xA9\n\xC3\xBC");
    // Not UTF-8: every byte is one character, as it is shown.
    std::string latin = std::string(51, 'a') + "\xE9\xFC";
    showFileLine(latin);
    EXPECT_EQ(tk.text(InfoText), "File:" + std::string(51, 'a') + "\xE9\n\xFC");
}

TEST_F(Display, Banners) {
    struct Case {
        void (*draw)();
        std::string text;
        int font;
        uint32_t textRgb, backRgb;
    } cases[] = {
        {bannerPaused, " PAUSED! ", 10, rgb(255, 255, 255), rgb(255, 0, 0)},
        {bannerStopped, " STOPPED! ", 10, rgb(255, 255, 255), rgb(255, 0, 0)},
        {bannerFadeActive, " FADEIN ACTIVE ", 10, rgb(255, 255, 255), rgb(0, 255, 0)},
        {bannerFadeEnded, std::string(8, ' ') + "FILEINFO:" + std::string(7, ' '), 1, rgb(0, 0, 255), rgb(240, 240, 240)},
        {bannerPlay, " FileInfo:" + std::string(7, ' '), 1, rgb(0, 0, 255), rgb(240, 240, 240)},
        {bannerResumed, " FileInfo:" + std::string(5, ' '), 1, rgb(0, 0, 255), rgb(240, 240, 240)},
    };
    for (const Case& c : cases) {
        // Cleared for each banner so that the size check counts a single draw call. The spaces in
        // the text are compared too: bannerPlay ends in seven, bannerResumed in five.
        tk.drawn.clear();
        c.draw();
        ASSERT_EQ(tk.drawn.size(), 1u) << c.text;
        const auto& d = tk.drawn[0];
        EXPECT_EQ(d.window, MainWindow);
        EXPECT_EQ(std::pair(d.x, d.y), std::pair(170, 1)) << c.text;
        EXPECT_EQ(d.text, c.text);
        EXPECT_EQ(d.font, c.font) << c.text;
        EXPECT_EQ(d.textRgb, c.textRgb) << c.text;
        EXPECT_EQ(d.backRgb, c.backRgb) << c.text;
    }
}

}  // namespace
}  // namespace orlina
