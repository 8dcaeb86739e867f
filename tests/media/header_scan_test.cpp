/*
 * Writes small files with and without a Xing tag and checks what scanHeader makes of them: isVbr
 * and vbrSeconds in the shared player state, the returned seconds, and the lines sent to the info
 * text. The fixture resets that state and opens a window in a toolkit whose log records the lines,
 * so a test presets the state, clears the log, scans and then compares. A second group calls
 * findXingTag directly with a file descriptor and a block size. The last test scans files made by
 * sox and lame.
 */
#include <fcntl.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/controls.h"
#include "core/player_state.h"
#include "media/header_scan.h"
#include "media/xing_search.h"
#include "tests/doubles/simple_doubles.h"
#include "tests/fixtures/scratch_folder.h"

namespace orlina {
namespace {

using testing::ScratchFolder;
using testing::TestPlatform;

// Both texts are compared character for character with what the scan shows, so their odd capitals
// and spacing have to stay in step with it.
const std::string Scanning = "Scanning Song for Header...please Wait";
const std::string NoHeader = "No Header found possible Alien Format!";

// Taking ints lets a case hold zero bytes and values above 127; a plain string literal would end
// at its first zero byte when turned into a std::string.
std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

// A Xing header with the given frame count after an unexamined flags word.
std::string xing(uint32_t frames) {
    // The count is stored with its highest byte first, at offset 8 after the tag and the flags:
    // 10000 is 0x2710 and becomes 0, 0, 0x27, 0x10.
    return "Xing" + bytes({0, 0, 0, 15}) +
           bytes({int(frames >> 24), int((frames >> 16) & 255), int((frames >> 8) & 255), int(frames & 255)});
}

// Gives each test a fresh player state, a toolkit with the main window and the info text, and a
// scratch folder for its song files.
class HeaderScan : public ::testing::Test {
protected:
    // The log is cleared last, so that creating the window and the text leaves no lines that a
    // test could take for output of the scan.
    void SetUp() override {
        resetPlayerState();
        platform.toolkit.openWindow(MainWindow, 0, 0, 800, 400, "", 0);
        platform.toolkit.createText(InfoText, 0, 0, 300, 60, "", false);
        platform.toolkit.clearLog();
    }
    std::vector<std::string> infoTexts() const {
        std::vector<std::string> texts;
        // The space after the number keeps a control whose number merely starts with the same
        // digits from matching.
        const std::string prefix = "setText " + std::to_string(InfoText) + " ";
        for (const auto& line : platform.toolkit.log)
            if (line.rfind(prefix, 0) == 0) texts.push_back(line.substr(prefix.size()));
        return texts;
    }
    TestPlatform platform;
    ScratchFolder folder;
};

TEST_F(HeaderScan, FindsTheFirstTagAndItsFrameCount) {
    const std::string audio(1000, '\x55');
    // The expected seconds are frames * 1152 / 44100, rounded down: 10000 frames give 261.2 and so
    // 261, 38 give 0.99 and so 0, 39 give 1.02 and so 1. The count is whatever stands eight bytes
    // after the start of the tag: in the ID3v2 title that is "t AB", or 0x74204142. Where the file
    // ends after 0x27, the two missing bytes count as 0, and 0x00270000 frames make 66766 seconds.
    struct Case {
        const char* what;
        std::string content;
        int64_t isVbr, vbrSeconds;
    } cases[] = {
        {"worked example", audio + xing(10000) + audio, 1, 261},
        {"38 frames are under a second", xing(38), 1, 0},
        {"39 frames make one second", xing(39), 1, 1},
        {"largest count, no overflow", xing(0xFFFFFFFF), 1, 112195064},
        {"overlapping start X X i n g", "XXing" + bytes({1, 1, 1, 1, 0, 0, 0x27, 0x10}), 1, 261},
        {"first of two tags wins", xing(39) + xing(10000), 1, 1},
        {"tag as the last four bytes", audio + "Xing", 1, 0},
        {"count bytes past the end are 0", audio + "Xing" + bytes({0, 0, 0, 0, 0, 0x27}), 1, 66766},
        {"tag in an ID3v2 title", "ID3" + bytes({3, 0, 0, 0, 0, 40}) + "TIT2" + bytes({0, 0, 0, 15, 0, 0, 0}) +
                                      "Xing Test ABCD" + audio + xing(10000),
         1, 50893607},
        {"WAVE data that happen to hold the tag", "RIFF" + bytes({0, 1, 0, 0}) + "WAVEdata" + audio + xing(39), 1, 1},
        {"case matters", audio + "xing" + "XING" + "xIng" + audio, 0, 77},
        {"Info header of a CBR encoder", audio + "Info" + bytes({0, 0, 0, 15, 0, 0, 0x27, 0x10}), 0, 77},
        {"VBRI header", audio + "VBRI" + bytes({0, 1, 0, 0, 0, 0, 0x27, 0x10}), 0, 77},
        {"tag broken by one byte", audio + "Xin" + audio + "ing", 0, 77},
        {"empty file", "", 0, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = folder.write("song.mp3", c.content);
        state().isVbr = 0;
        // 77 is a marker: the cases without a tag expect it back both in the state and as the
        // return value, which shows that a search without a match leaves the old seconds alone.
        state().vbrSeconds = 77;
        platform.toolkit.clearLog();
        int64_t returned = scanHeader(path);
        EXPECT_EQ(state().isVbr, c.isVbr);
        EXPECT_EQ(state().vbrSeconds, c.vbrSeconds);
        EXPECT_EQ(returned, c.vbrSeconds);
        // The scanning text comes first whether or not a tag turns up; the second text follows
        // only when none does.
        std::vector<std::string> expected{Scanning};
        if (c.isVbr == 0) expected.push_back(NoHeader);
        EXPECT_EQ(infoTexts(), expected);
    }
}

TEST_F(HeaderScan, SetsIsVbrOnlyEverToOne) {
    // A file of nothing but the letter a holds no tag, so a flag that is still 1 afterwards can
    // only be the one set beforehand.
    std::string path = folder.write("plain.wav", std::string(5000, 'a'));
    state().isVbr = 1;  // the caller forgot to clear it: the scan does not do it for them
    scanHeader(path);
    EXPECT_EQ(state().isVbr, 1);
}

TEST_F(HeaderScan, UnopenablePathsShowNothingAndZeroTheSeconds) {
    const std::string missing = folder / "missing.mp3";
    const std::string aFolder = folder.makeFolder("folder.mp3");
    // A missing file, a folder and an empty path are treated alike. Unlike a readable file without
    // a tag, which keeps the 77, they set the seconds to 0.
    for (const std::string& path : {missing, aFolder, std::string()}) {
        SCOPED_TRACE(path);
        state().isVbr = 0;
        state().vbrSeconds = 77;
        platform.toolkit.clearLog();
        EXPECT_EQ(scanHeader(path), 0);
        EXPECT_EQ(state().isVbr, 0);
        EXPECT_EQ(state().vbrSeconds, 0);
        EXPECT_TRUE(infoTexts().empty());
    }
}

// The tag and its count must be found wherever the block boundaries fall: in the tag, between
// tag and count, inside the count, or with the count past the end of the file.
TEST(XingSearch, TagSplitAcrossBlocksOfEverySize) {
    ScratchFolder folder;
    // The leading X characters run straight into the tag, as in XXXXing, so a search that drops a
    // partial match too early misses the true start at offset "at".
    for (size_t at = 0; at < 40; ++at) {
        for (size_t tail : {0, 2, 8, 30}) {
            std::string content = std::string(at, 'X') + xing(0x01020304);
            // "tail" is the number of bytes after the flags. Up to four of them belong to the
            // count, and any more are filled with the letter i, which also occurs in the tag.
            content.resize(content.size() - 4 + std::min<size_t>(tail, 4));
            content += std::string(tail > 4 ? tail - 4 : 0, 'i');
            uint32_t expected = 0x01020304;
            // Clears the count bytes that were cut off: with a tail of 2 the mask is 0xFFFF0000
            // and 0x01020304 becomes 0x01020000. The check for a tail below 4 also keeps the shift
            // under 32 bits, beyond which it is undefined.
            if (tail < 4) expected &= ~(0xFFFFFFFFu >> (8 * tail));
            int fd = open(folder.write("split.mp3", content).c_str(), O_RDONLY);
            ASSERT_GE(fd, 0);
            // The descriptor is opened once and not rewound between searches, so findXingTag has
            // to find the tag whatever file position the previous search left behind.
            for (size_t block = 1; block <= 48; ++block) {
                XingMatch m = findXingTag(fd, block);
                ASSERT_TRUE(m.found) << "at " << at << " block " << block;
                ASSERT_EQ(m.offset, at) << "block " << block;
                ASSERT_EQ(m.frameCount, expected) << "at " << at << " tail " << tail << " block " << block;
            }
            close(fd);
        }
    }
}

// The shell's own "command -v" exits with 0 only when it finds the name, and the redirection keeps
// the path it prints out of the test output.
bool haveTool(const char* name) { return std::system((std::string("command -v ") + name + " >/dev/null").c_str()) == 0; }

// Real encoders: a VBR MP3 of three seconds carries the tag, a CBR one the Info header.
TEST_F(HeaderScan, MadeByLame) {
    ASSERT_TRUE(haveTool("sox")) << "sox is needed to make the song fixtures";
    ASSERT_TRUE(haveTool("lame")) << "lame is needed to make the MP3 fixtures";
    const std::string wav = folder / "tone.wav", vbr = folder / "vbr.mp3", cbr = folder / "cbr.mp3";
    // The && chain stops at the first tool that fails and passes on its status, so a single check
    // covers all three files.
    ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 '" + wav + "' synth 3 sine 440 && lame --quiet -V 4 '" + wav +
                           "' '" + vbr + "' && lame --quiet -b 128 '" + wav + "' '" + cbr + "'")
                              .c_str()),
              0);
    state().isVbr = 0;
    scanHeader(vbr);
    EXPECT_EQ(state().isVbr, 1);
    // Three seconds at 44100 Hz need about 115 frames of 1152 samples. Any count from 115 to 153
    // rounds down to 3, so a few padding frames from the encoder do no harm.
    EXPECT_EQ(state().vbrSeconds, 3);
    // The flag is 1 from the scan before, and scanHeader does not clear it, so it must be reset
    // before each file.
    state().isVbr = 0;
    scanHeader(cbr);
    EXPECT_EQ(state().isVbr, 0);
    state().isVbr = 0;
    scanHeader(wav);
    EXPECT_EQ(state().isVbr, 0);
}

}  // namespace
}  // namespace orlina
