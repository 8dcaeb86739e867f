// The skin image files as they lie in assets/images, kept inside the program at build time, and
// their double-size drawings from assets/images_2x.
#pragma once

#include <cstddef>

namespace orlina {

struct SkinImageData {
    const unsigned char* data = nullptr;
    size_t size = 0;
};

// The bytes of image `number`; empty for a number that has no image.
SkinImageData embeddedSkinImage(int number);

// The same picture drawn at twice the size, for the image whose bytes embeddedSkinImage handed
// out at `normal`; empty for any other pointer.
SkinImageData embeddedDoubleSizeSkinImage(const unsigned char* normal);

}  // namespace orlina
