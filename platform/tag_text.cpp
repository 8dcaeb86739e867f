/*
 * Turns tag bytes in UTF-8, Latin-1 or UTF-16 into valid UTF-8, and reads a number from the start
 * of a text. The converters share appendUtf8 for encoding and put U+FFFD in place of what cannot
 * be decoded, so none of them reports failure. No state is kept between calls.
 */
#include "platform/tag_text.h"

#include <cstdint>

namespace orlina {

namespace {

constexpr uint32_t Replacement = 0xFFFD;

// Expects a code point already checked by the caller. U+00E9 takes the two-byte branch: 0xC0 | 3
// and 0x80 | 0x29 give C3 A9.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The length of the valid UTF-8 sequence at p, or 0 when none starts there.
size_t validSequence(const unsigned char* p, const unsigned char* end) {
    // Reads a byte at once, so p must be before end.
    const unsigned char c = *p;
    if (c < 0x80) return 1;
    size_t length = 0;
    uint32_t cp = 0;
    // C0 and C1 are left out because they could only start overlong forms of code points below
    // 0x80.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid, and the bytes past the end are
    // never read.
    if (static_cast<size_t>(end - p) < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and code points past U+10FFFF are not UTF-8.
    if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
    return length;
}

}  // namespace

std::string utf8OrReplaced(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        size_t length = validSequence(p, end);
        if (length == 0) {
            appendUtf8(out, Replacement);
            // Only one byte is skipped, so a valid character right after a broken one survives: E2
            // 82 41 gives two U+FFFD and then "A".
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
    // The unsigned type keeps bytes from 0x80 up from turning negative; none needs more than two
    // bytes, which the reserve above allows for.
    for (unsigned char c : bytes) appendUtf8(out, c);
    return out;
}

std::string utf16ToUtf8(const std::string& bytes, bool bigEndian) {
    std::string out;
    auto unit = [&](size_t i) -> uint32_t {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8) | b : (b << 8) | a;
    };
    // An odd last byte is dropped, so unit() never reads past the end.
    const size_t units = bytes.size() / 2;
    for (size_t i = 0; i < units; ++i) {
        uint32_t u = unit(2 * i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            uint32_t low = unit(2 * (i + 1));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The extra step of i passes
                // over the low half.
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        // A surrogate without its partner is replaced alone, and the unit after it is still
        // decoded by itself.
        appendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? Replacement : u);
    }
    return out;
}

// Stops at the first character that is not a digit, so "3/12" gives 3. No digits, or a value above
// INT32_MAX, gives 0.
int leadingNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    int64_t value = 0;
    size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        value = value * 10 + (text[i] - '0');
        // Checked after each digit, so value cannot overflow its 64 bits however long the text is.
        if (value > INT32_MAX) return 0;
    }
    return digits == 0 ? 0 : static_cast<int>(value);
}

}  // namespace orlina
