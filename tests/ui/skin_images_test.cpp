/*
 * Checks the loading of skin images and fonts through a toolkit that logs the calls reaching it.
 * The fixture installs that toolkit, a test runs prepareSkinsAndFonts, and then the call log and
 * the handles read through skinImage are compared with what is expected. The last test needs no
 * toolkit: it reads the embedded image table directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/skin_data.h"
#include "tests/doubles/simple_doubles.h"
#include "ui/skin_images.h"

namespace orlina {
namespace {

using testing::TestPlatform;
using testing::ToolkitDouble;

// Records the decodes and font loads in the order they reach the toolkit, and fails the decode
// of chosen numbers the way a broken image would.
class RecordingToolkit : public ToolkitDouble {
public:
    std::vector<std::string> calls;
    std::vector<int> failing;
    uint64_t decodeImage(int image, const unsigned char* data, size_t size) override {
        calls.push_back("image " + std::to_string(image) + (data && size > 0 ? "" : " empty"));
        // The call is logged before this check, so a failing image still appears in calls. Storing
        // 0 also leaves an entry in images, which tells a failed decode from one never asked for.
        for (int f : failing)
            if (f == image) return images[image] = 0;
        return ToolkitDouble::decodeImage(image, data, size);
    }
    bool loadFont(int font, const std::string& face, int points, int flags) override {
        calls.push_back("font " + std::to_string(font) + " " + face + " " + std::to_string(points) + " " +
                        std::to_string(flags));
        return ToolkitDouble::loadFont(font, face, points, flags);
    }
};

struct SkinImagesTest : ::testing::Test {
    TestPlatform p;
    RecordingToolkit toolkit;
    void SetUp() override {
        Platform with = platform();
        with.toolkit = &toolkit;
        installPlatform(with);
    }
    // The handles live outside the fixture, so the slots are zeroed to keep them out of later
    // tests.
    void TearDown() override {
        for (int n = 0; n < SkinImageSlots; ++n) setSkinImage(n, 0);
    }
};

TEST_F(SkinImagesTest, DecodesTheImagesInAscendingOrderThenLoadsTheFonts) {
    prepareSkinsAndFonts();
    std::vector<std::string> expected;
    for (int n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 16, 17, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30})
        expected.push_back("image " + std::to_string(n));
    expected.push_back("font 1 arial 8 0");
    expected.push_back("font 5 arialnarrow 5 512");
    expected.push_back("font 10 arialnarrow 8 512");
    EXPECT_EQ(toolkit.calls, expected);
}

TEST_F(SkinImagesTest, KeepsEachHandleUnderItsNumberAndZeroForFailures) {
    toolkit.failing = {16, 26};
    prepareSkinsAndFonts();
    for (int n = 0; n < SkinImageSlots; ++n) {
        const bool unused = n == 12 || n == 13 || n == 14 || n == 18;
        const bool failed = n == 16 || n == 26;
        SCOPED_TRACE("image " + std::to_string(n));
        if (unused || failed) {
            EXPECT_EQ(skinImage(n), 0u);
        } else {
            EXPECT_EQ(skinImage(n), toolkit.images.at(n));
        }
        // skinImage gives 0 for unused and failed numbers alike; the entry count separates them: 0
        // for number 12, 1 for number 16.
        EXPECT_EQ(toolkit.images.count(n), unused ? 0u : 1u);
    }
    // A failed image stops nothing: the fonts still load.
    EXPECT_EQ(toolkit.fonts.size(), 3u);
}

// Runs from -1 to 31 to cover one number beyond each end as well as the gaps.
TEST(EmbeddedSkinImages, EveryUsedNumberHasBytesAndTheOthersNone) {
    for (int n = -1; n <= 31; ++n) {
        const bool used = n >= 0 && n <= 30 && n != 12 && n != 13 && n != 14 && n != 18;
        SkinImageData image = embeddedSkinImage(n);
        EXPECT_EQ(image.data != nullptr, used) << n;
        EXPECT_EQ(image.size > 0, used) << n;
    }
}

}  // namespace
}  // namespace orlina
