// Feeds arbitrary bytes to the skin image decoder: it must return either nothing or a whole
// picture within the size limits, and never crash, hang or allocate without bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/fltk/image_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orlina::DecodedImage image = orlina::decodeImageData(data, size);
    if (image.ok()) {
        const size_t expected = static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4;
        if (image.width > 8192 || image.height > 8192 || image.rgba.size() != expected) std::abort();
    } else if (!image.rgba.empty()) {
        std::abort();
    }
    return 0;
}
