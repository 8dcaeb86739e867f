/*
 * Picks a decoder by the leading bytes of the data and supplies a size-checked blank pixel buffer;
 * data that matches no known signature gives an empty image.
 */
#include "platform/fltk/image_decoder.h"

#include "platform/fltk/image_formats.h"

namespace orlina {

namespace image {

DecodedImage blankImage(int width, int height) {
    DecodedImage out;
    // A refused size leaves width and height at 0, so ok() is false.
    if (!acceptableSize(width, height)) return out;
    out.width = width;
    out.height = height;
    // At the cap of 4096 * 4096 pixels this comes to 64 MiB.
    out.rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    return out;
}

bool isJpeg(const unsigned char* data, size_t size) {
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool isPng(const unsigned char* data, size_t size) {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size < 8) return false;
    for (int i = 0; i < 8; ++i)
        if (data[i] != signature[i]) return false;
    return true;
}

// The six-byte minimum also protects decodeIco, which reads the entry count at offset 4 and
// subtracts 6 from the size without checking again.
bool isIco(const unsigned char* data, size_t size) {
    // Reserved word 0, resource type 1 (icon); a cursor (type 2) is laid out the same way.
    return size >= 6 && data[0] == 0 && data[1] == 0 && (data[2] == 1 || data[2] == 2) && data[3] == 0;
}

}  // namespace image

DecodedImage decodeImageData(const unsigned char* data, size_t size) {
    if (!data || size == 0) return {};
    if (image::isJpeg(data, size)) return image::decodeJpeg(data, size);
    if (image::isPng(data, size)) return image::decodePng(data, size);
    if (image::isIco(data, size)) return image::decodeIco(data, size);
    return {};
}

}  // namespace orlina
