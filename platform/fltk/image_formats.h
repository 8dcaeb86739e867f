// The per-format decoders behind decodeImageData, and the limits they share. Each one takes the
// whole file in memory and returns an empty image for anything it cannot read safely.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/fltk/image_decoder.h"

namespace orlina::image {

// Skin images are a few dozen pixels wide; these caps only keep hostile headers from asking
// for gigabytes.
constexpr int MaxSide = 8192;
constexpr int64_t MaxPixels = int64_t{4096} * 4096;

inline bool acceptableSize(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= MaxSide && height <= MaxSide && width * height <= MaxPixels;
}

// An image of the given size with every pixel transparent black; empty when the size is refused.
DecodedImage blankImage(int width, int height);

bool isJpeg(const unsigned char* data, size_t size);
bool isPng(const unsigned char* data, size_t size);
bool isIco(const unsigned char* data, size_t size);

DecodedImage decodeJpeg(const unsigned char* data, size_t size);
DecodedImage decodePng(const unsigned char* data, size_t size);
DecodedImage decodeIco(const unsigned char* data, size_t size);

}  // namespace orlina::image
