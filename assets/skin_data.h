// The skin image files as they lie in assets/images, kept inside the program at build time.
#pragma once

#include <cstddef>

namespace orlina {

struct SkinImageData {
    const unsigned char* data = nullptr;
    size_t size = 0;
};

// The bytes of image `number`; empty for a number that has no image.
SkinImageData embeddedSkinImage(int number);

}  // namespace orlina
