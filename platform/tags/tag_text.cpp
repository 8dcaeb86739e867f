/*
 * Converts raw tag bytes to UTF-8 and reads the numbers found in tags. The converters share no
 * state and replace bad input instead of failing, so callers get a string whatever the file holds.
 * The two four-byte readers do no bounds check of their own.
 */
#include "platform/tags/tag_text.h"

#include <cstdint>

#include "platform/linux/display_text.h"
#include "platform/linux/utf8.h"

namespace orlina {

namespace {

constexpr uint32_t Replacement = 0xFFFD;

}  // namespace

std::string utf8OrReplaced(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        size_t length = utf8SequenceLength(p, end);
        if (length == 0) {
            appendUtf8(out, Replacement);
            // Moving on by one byte lets a valid sequence right after a bad byte still be found.
            ++p;
        } else {
            out.append(reinterpret_cast<const char*>(p), length);
            p += length;
        }
    }
    return out;
}

std::string latin1ToUtf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    // Each byte is its own code point, and below U+0100 UTF-8 needs at most two bytes, hence the
    // reserve. The unsigned type keeps 0xE9 from turning negative.
    for (unsigned char c : bytes) appendUtf8(out, c);
    return out;
}

std::string utf16ToUtf8(const std::string& bytes, bool bigEndian) {
    std::string out;
    auto unit = [&](size_t i) -> uint32_t {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8) | b : (b << 8) | a;
    };
    // An odd last byte is ignored.
    const size_t units = bytes.size() / 2;
    for (size_t i = 0; i < units; ++i) {
        uint32_t u = unit(2 * i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            uint32_t low = unit(2 * (i + 1));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // The pair D83C DFB5 gives 0x10000 + (0x3C << 10) + 0x3B5 = U+1F3B5. Without a
                // matching low half, the second unit is not consumed and is decoded by itself.
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        appendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? Replacement : u);
    }
    return out;
}

int leadingNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    int64_t value = 0;
    size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        value = value * 10 + (text[i] - '0');
        // Tested after every digit, so the 64-bit value can't overflow: 2147483647 is accepted,
        // 2147483648 gives 0.
        if (value > INT32_MAX) return 0;
    }
    return digits == 0 ? 0 : static_cast<int>(value);
}

std::string codePageText(const std::string& field) {
    std::string text = field.substr(0, field.find('\0'));
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    // `first` was found, so a last non-space exists too and the length is at least 1.
    return displayText(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

uint32_t littleEndian32(const std::string& bytes, size_t at) {
    // Going through unsigned char avoids sign extension, and uint32_t makes the shift by 24 well
    // defined. 01 02 00 00 gives 513.
    return uint32_t{static_cast<unsigned char>(bytes[at])} | uint32_t{static_cast<unsigned char>(bytes[at + 1])} << 8 |
           uint32_t{static_cast<unsigned char>(bytes[at + 2])} << 16 | uint32_t{static_cast<unsigned char>(bytes[at + 3])} << 24;
}

uint32_t bigEndian32(const std::string& bytes, size_t at) {
    return uint32_t{static_cast<unsigned char>(bytes[at])} << 24 | uint32_t{static_cast<unsigned char>(bytes[at + 1])} << 16 |
           uint32_t{static_cast<unsigned char>(bytes[at + 2])} << 8 | uint32_t{static_cast<unsigned char>(bytes[at + 3])};
}

}  // namespace orlina
