// SkinImages: the decoded skin images' handles by image number.
#include <array>

#include "ui/skin_images.h"

namespace orlina {

namespace {
std::array<uint64_t, SkinImageSlots> skinImages{};
}

uint64_t skinImage(int number) {
    if (number < 0 || number >= SkinImageSlots) return 0;
    return skinImages[number];
}

void setSkinImage(int number, uint64_t handle) {
    if (number >= 0 && number < SkinImageSlots) skinImages[number] = handle;
}

}  // namespace orlina
