// What valid UTF-8 is, and how a code point is written in it: the one check that the window's
// texts and the song tags sent to the desktop both rely on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orlina {

// The length of the valid UTF-8 sequence that starts at p (1 to 4), or 0 when none starts there.
// Overlong forms, UTF-16 surrogates and code points past U+10FFFF are not valid. p < end.
size_t utf8SequenceLength(const unsigned char* p, const unsigned char* end);
bool isValidUtf8(const std::string& text);
// Appends the code point cp (at most U+10FFFF) in UTF-8.
void appendUtf8(std::string& out, uint32_t cp);

}  // namespace orlina
