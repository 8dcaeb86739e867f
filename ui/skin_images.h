// The skin images kept inside the program and the fonts the window's texts are drawn with.
#pragma once

#include <cstdint>

namespace orlina {

// Decodes the 27 skin images in ascending number order into SkinImages, then loads fonts 1, 5 and 10.
void prepareSkinsAndFonts();

// The handle of a decoded skin image; 0 for a number that is not used or did not decode.
uint64_t skinImage(int number);
void setSkinImage(int number, uint64_t handle);

}  // namespace orlina
