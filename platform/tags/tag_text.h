// Text of song tags turned into valid UTF-8, from the character sets tags are written in.
#pragma once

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

}  // namespace orlina
