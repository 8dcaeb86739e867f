/*
 * Checks which skin image the format badge shows for VBR, CBR and FLAC songs, and in which order
 * images are set when two of the flags are on. The expected handles are compared with the toolkit
 * double's log as well as with the badge's final image.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/controls.h"
#include "core/player_state.h"
#include "tests/doubles/simple_doubles.h"
#include "ui/format_badge.h"
#include "ui/skin_images.h"

namespace orlina {
namespace {

class FormatBadgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetPlayerState();
        tk.openWindow(MainWindow, 0, 0, 800, 400, "", 0);
        tk.createImage(FormatBadge, 0, 0, 30, 15, 0);
    }

    testing::TestPlatform platform;
    testing::ToolkitDouble& tk = platform.toolkit;
};

TEST_F(FormatBadgeTest, ShowsTheImageOfTheSongsFormat) {
    // Three different handles make every wrong choice of image visible.
    setSkinImage(ImageVbr, 111);
    setSkinImage(ImageCbr, 222);
    setSkinImage(ImageFlac, 333);
    struct Case {
        int64_t isVbr, flacActive;
        std::vector<uint64_t> shown;
    } cases[] = {
        {1, 0, {111}},
        {0, 0, {222}},
        {0, 1, {333}},
        {1, 1, {111, 333}},  // a FLAC song after a Xing MP3 ends with the FLAC image
    };
    for (const Case& c : cases) {
        state().isVbr = c.isVbr;
        state().flacActive = c.flacActive;
        tk.clearLog();
        updateFormatBadge();
        std::vector<uint64_t> shown;
        // The control keeps only its last image, so the log is needed to see both steps of the
        // last case. The prefix is 12 characters long, and the handle follows it in decimal.
        for (const auto& line : tk.log)
            if (line.rfind("setImage 42 ", 0) == 0) shown.push_back(std::stoull(line.substr(12)));
        EXPECT_EQ(shown, c.shown) << c.isVbr << c.flacActive;
        EXPECT_EQ(tk.controls[FormatBadge].image, c.shown.back());
    }
}

}  // namespace
}  // namespace orlina
