// Tag texts made valid UTF-8 for the media controls: what TagLib hands over, the fixed-size
// fields of old formats written in a Windows code page, and the comments TagLib drops because
// their bytes are not UTF-8.
#pragma once

#include <taglib/tstring.h>

#include <string>
#include <vector>

namespace orlina {

// Valid UTF-8 stays as it is; each byte that does not belong to a valid sequence becomes U+FFFD.
std::string utf8OrReplaced(const std::string& bytes);
std::string fromTagLib(const TagLib::String& text);
// The leading decimal number of a text such as "7/12"; 0 when there is none or it is too large.
int leadingNumber(const std::string& text);
// A fixed-size text field of an old tag format (ID3v1, WAVE INFO, AIFF NAME): up to its first
// zero byte and without surrounding spaces, read as UTF-8 when it is valid UTF-8, else as
// Windows-1252, the code page the tools that wrote such fields used.
std::string codePageText(const std::string& field);
// Makes TagLib read ID3v1 and WAVE INFO fields as codePageText does (TagLib's own reading takes
// them as ISO-8859-1, which turns the quotes and dashes of Windows taggers into control
// characters). TagLib keeps this for the whole process; call it before the first read.
void readOldTagsInCodePage();
// The "KEY=value" entries of a Vorbis comment block (vendor, count, entries, each with its
// 32-bit little-endian length), as bytes; a block cut short gives the entries before the cut.
std::vector<std::string> commentEntries(const std::string& block);

}  // namespace orlina
