// The skin images kept inside the program and the fonts the window's texts are drawn with.
#pragma once

#include <cstdint>

namespace orlina {

// Skin image numbers.
constexpr int ImagePlay = 0;
constexpr int ImagePause = 1;
constexpr int ImageStop = 2;
constexpr int ImageRewind = 3;
constexpr int ImageForward = 4;
constexpr int ImageLoad = 5;
constexpr int ImageMuted = 6;
constexpr int ImageNotMuted = 7;
constexpr int ImageNext = 8;
constexpr int ImageAutoNext = 9;
constexpr int ImageCbr = 10;
constexpr int ImageVbr = 11;
constexpr int ImageAbout = 15;
constexpr int ImageLogo = 16;
constexpr int ImagePrevious = 17;
constexpr int ImageCompact = 19;
constexpr int ImageAdvancedBanner = 20;
constexpr int ImageRepeat = 21;
constexpr int ImageNotOnTop = 22;
constexpr int ImageBolt = 23;
constexpr int ImageLoadMovie = 24;
constexpr int ImageAdvanced = 25;
constexpr int ImageFlac = 26;
constexpr int ImageScreen1 = 27;
constexpr int ImageScreen2 = 28;
constexpr int ImageNoSong = 29;
constexpr int ImageOnTop = 30;
constexpr int SkinImageSlots = 31;

// Decodes the 27 skin images in ascending number order into SkinImages, then loads fonts 1, 5 and 10.
void prepareSkinsAndFonts();

// The handle of a decoded skin image; 0 for a number that is not used or did not decode.
uint64_t skinImage(int number);
void setSkinImage(int number, uint64_t handle);

}  // namespace orlina
