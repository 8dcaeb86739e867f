// Text of song tags turned into valid UTF-8, from the character sets tags are written in, and
// the numbers tag formats store in four bytes.
#pragma once

#include <cstdint>
#include <string>

namespace orlina {

// Valid UTF-8 stays as it is; each byte that does not belong to a valid sequence becomes U+FFFD.
std::string utf8OrReplaced(const std::string& bytes);
// ISO-8859-1, one byte a character.
std::string latin1ToUtf8(const std::string& bytes);
// UTF-16 in the given byte order; unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(const std::string& bytes, bool bigEndian);
// The leading decimal number of a text such as "7/12"; 0 when there is none or it is too large.
int leadingNumber(const std::string& text);
// A fixed-size text field of an old tag format (ID3v1, WAVE INFO, AIFF NAME): up to its first
// zero byte and without surrounding spaces, read as UTF-8 when it is valid UTF-8, else as
// Windows-1252, the code page the tools that wrote such fields used.
std::string codePageText(const std::string& field);
// Four bytes at `at`, least or most significant first; the caller checks that they are there.
uint32_t littleEndian32(const std::string& bytes, size_t at);
uint32_t bigEndian32(const std::string& bytes, size_t at);

}  // namespace orlina
