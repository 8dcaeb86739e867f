// The display scale: the environment wins over the X server's resolution, Xft.dpi wins over the
// screen's millimetres, 144 dpi is the threshold, and a value the player cannot use is named.
#include <gtest/gtest.h>

#include <string>

#include "platform/linux/display_scale.h"

namespace orlina {
namespace {

TEST(DisplayScale, TheEnvironmentThenXftDpiThenTheScreenDecide) {
    struct Case {
        const char* environment;
        double xftDpi, screenDpi;
        int scale;
        bool ignored;
    };
    const Case cases[] = {
        {nullptr, 0, 0, 1, false},      // nothing known
        {nullptr, 0, 96, 1, false},
        {nullptr, 0, 143.9, 1, false},  // just below the threshold
        {nullptr, 0, 144, 2, false},
        {nullptr, 144, 0, 2, false},
        {nullptr, 96, 200, 1, false},   // Xft.dpi wins over the screen's millimetres
        {nullptr, 192, 96, 2, false},
        {"1", 192, 192, 1, false},      // the environment wins both ways
        {"2", 96, 96, 2, false},
        {"", 192, 0, 2, false},         // set but empty: as if unset
        {"3", 96, 0, 1, true},          // unusable values are named and the screen decides
        {"1.5", 192, 0, 2, true},
        {"two", 0, 0, 1, true},
        {"2 ", 0, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("ORLINA_SCALE=") + (c.environment ? c.environment : "(unset)") + " Xft.dpi=" +
                     std::to_string(c.xftDpi) + " screen=" + std::to_string(c.screenDpi));
        std::string ignored = "stale";
        EXPECT_EQ(chooseDisplayScale(c.environment, c.xftDpi, c.screenDpi, ignored), c.scale);
        EXPECT_EQ(!ignored.empty(), c.ignored) << ignored;
        if (c.ignored) {
            EXPECT_NE(ignored.find(c.environment), std::string::npos) << ignored;
        }
    }
}

}  // namespace
}  // namespace orlina
