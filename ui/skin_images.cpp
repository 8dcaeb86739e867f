// Decoding the skin images kept inside the program, and loading the window's fonts.
#include "ui/skin_images.h"

#include <array>

#include "assets/skin_data.h"
#include "platform/platform.h"
#include "platform/toolkit.h"

namespace orlina {

namespace {

// 12, 13, 14 and 18 have no image; the order is ascending so that image numbers and handles are
// given out the same way at every start.
constexpr std::array<int, 27> SkinImageNumbers = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 15, 16,
                                                  17, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30};

}  // namespace

void prepareSkinsAndFonts() {
    for (int number : SkinImageNumbers) {
        SkinImageData image = embeddedSkinImage(number);
        setSkinImage(number, toolkit().decodeImage(number, image.data, image.size));
    }
    toolkit().loadFont(FontInfo, "arial", 8, 0);
    toolkit().loadFont(FontListCount, "arialnarrow", 5, FontItalic);
    toolkit().loadFont(FontBanner, "arialnarrow", 8, FontItalic);
}

}  // namespace orlina
