#include "platform/linux/display_text.h"

#include <cstdint>

#include "platform/linux/utf8.h"

namespace orlina {

namespace {

// Code points of Windows-1252 at 0x80..0x9F; the five holes of the code page show as U+FFFD.
constexpr uint16_t Cp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

}  // namespace

std::string displayText(const std::string& bytes) {
    if (isValidUtf8(bytes)) return bytes;
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c < 0xA0)
            appendUtf8(out, Cp1252High[c - 0x80]);
        else
            appendUtf8(out, c);
    }
    return out;
}

}  // namespace orlina
