/*
 * Turns tag bytes of uncertain encoding into clean text and cuts raw comment blocks into entries.
 * Text TagLib has decoded goes through fromTagLib(), while fixed-size fields go through
 * codePageText(), which TagLib itself reaches through the two handlers once
 * readOldTagsInCodePage() has registered them. Entries from commentEntries() are still raw bytes,
 * so their encoding is left to the caller. The registered handlers are the only state kept between
 * calls.
 */
#include "platform/taglib/tag_text.h"

#include <taglib/id3v1tag.h>
#include <taglib/infotag.h>

#include <cstdint>
#include <mutex>

#include "platform/linux/display_text.h"
#include "platform/linux/utf8.h"

namespace orlina {

namespace {

constexpr uint32_t Replacement = 0xFFFD;

TagLib::String toTagLib(const std::string& utf8) { return TagLib::String(utf8, TagLib::String::UTF8); }

std::string asBytes(const TagLib::ByteVector& data) { return std::string(data.data(), data.size()); }

class Id3v1CodePage : public TagLib::ID3v1::StringHandler {
public:
    TagLib::String parse(const TagLib::ByteVector& data) const override { return toTagLib(codePageText(asBytes(data))); }
};

class InfoCodePage : public TagLib::RIFF::Info::StringHandler {
public:
    TagLib::String parse(const TagLib::ByteVector& data) const override { return toTagLib(codePageText(asBytes(data))); }
};

// The caller makes sure that four bytes exist from `at`. The bytes 10 02 00 00 give 0x210, or 528;
// the cast to unsigned char keeps bytes from 0x80 up from being sign-extended.
uint32_t littleEndian32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return v;
}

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
            // Only one byte is skipped, so a valid character right after a bad byte survives: "a",
            // FF, "b" gives "a", U+FFFD, "b".
            ++p;
        } else {
            out.append(reinterpret_cast<const char*>(p), length);
            p += length;
        }
    }
    return out;
}

std::string fromTagLib(const TagLib::String& text) { return utf8OrReplaced(text.to8Bit(true)); }

int leadingNumber(const std::string& text) {
    size_t i = text.find_first_not_of(' ');
    int n = 0;
    bool any = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Tested before the multiplication, so `n` cannot overflow: it is at most 1000009 after
        // any step. "1000010" gives 0, because `n` is already 100001 when its last digit comes.
        if (n > 100000) return 0;
        n = n * 10 + (text[i] - '0');
        any = true;
    }
    return any ? n : 0;
}

std::string codePageText(const std::string& field) {
    std::string text = field.substr(0, field.find('\0'));
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    // "  Abba " has its first letter at 2 and its last at 5, so four characters are kept.
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    return displayText(text);
}

void readOldTagsInCodePage() {
    static std::once_flag once;
    // Safe to call before every read: later calls do nothing, and a concurrent first call waits
    // until both handlers are set.
    std::call_once(once, [] {
        // TagLib keeps the pointers: the handlers live as long as the process.
        static const Id3v1CodePage id3v1;
        static const InfoCodePage info;
        TagLib::ID3v1::Tag::setStringHandler(&id3v1);
        TagLib::RIFF::Info::Tag::setStringHandler(&info);
    });
}

std::vector<std::string> commentEntries(const std::string& block) {
    std::vector<std::string> entries;
    if (block.size() < 4) return entries;
    size_t at = 4 + size_t{littleEndian32(block, 0)};  // past the vendor text
    // The first test must come first, as the unsigned subtraction would wrap if `at` lay past the
    // end.
    if (at > block.size() || block.size() - at < 4) return entries;
    const uint32_t count = littleEndian32(block, at);
    at += 4;
    // `count` comes from the file and is only an upper limit; the loop also ends when no full
    // length field is left. `at` never passes the end of the block, which keeps the subtractions
    // valid.
    for (uint32_t i = 0; i < count && block.size() - at >= 4; ++i) {
        const size_t length = littleEndian32(block, at);
        at += 4;
        if (length > block.size() - at) break;
        entries.push_back(block.substr(at, length));
        at += length;
    }
    return entries;
}

}  // namespace orlina
