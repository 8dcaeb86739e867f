/*
 * Reads song tags directly from the bytes of an ASF header. readAsfHeader() walks the objects
 * inside the header object and passes the bodies of the two kinds it knows to their readers, which
 * fill the shared SongTags. Texts and the track number are set only while still empty, so the
 * first object or attribute that supplies one wins, while a front cover may replace a picture
 * already held. Lengths stored in the file are compared with the bytes left before they are used,
 * and a bad one ends that reader while keeping what was found so far.
 */
#include <cstdint>
#include <cstring>

#include "platform/tags/tag_formats.h"
#include "platform/tags/tag_text.h"

namespace orlina {

namespace {

// Object GUIDs as they are stored in the file.
const unsigned char HeaderObject[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                        0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const unsigned char ContentDescription[16] = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                              0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const unsigned char ExtendedContentDescription[16] = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                                                      0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};
constexpr size_t ObjectHeader = 24;  // GUID and 64-bit size
constexpr unsigned char FrontCover = 3;

enum ValueType : uint16_t { UnicodeText = 0, ByteArray = 1, Dword = 3, Qword = 4, Word = 5 };

// Reads `bytes` bytes, at most 8, which the caller has checked to exist. The two bytes 2C 01 give
// 0x012C, or 300.
uint64_t littleEndian(const std::string& s, size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
    return v;
}

// `at` must not be past the end of `s`, or the unsigned subtraction wraps.
bool isGuid(const std::string& s, size_t at, const unsigned char* guid) {
    return s.size() - at >= 16 && std::memcmp(s.data() + at, guid, 16) == 0;
}

// UTF-16LE text ending at its first zero unit, if any.
std::string wideText(const std::string& raw) {
    size_t units = raw.size() / 2;
    // Zero bytes are tested in pairs on unit boundaries: in 41 00 00 01 the two middle bytes
    // belong to different units and do not end the text. An odd last byte is dropped.
    for (size_t i = 0; i < units; ++i)
        if (raw[2 * i] == '\0' && raw[2 * i + 1] == '\0') return utf16ToUtf8(raw.substr(0, 2 * i), false);
    return utf16ToUtf8(raw.substr(0, units * 2), false);
}

void readContentDescription(const std::string& o, SongTags& tags) {
    if (o.size() < 10) return;
    // The body starts with five 16-bit lengths, ten bytes in all, and the texts follow in the same
    // order. With a title of 8 bytes the author starts at 18.
    const size_t titleLength = littleEndian(o, 0, 2), authorLength = littleEndian(o, 2, 2);
    if (o.size() - 10 < titleLength + authorLength) return;
    if (tags.title.empty()) tags.title = wideText(o.substr(10, titleLength));
    std::string author = wideText(o.substr(10 + titleLength, authorLength));
    if (tags.artists.empty() && !author.empty()) tags.artists.push_back(author);
}

// WM/Picture: picture type, data length, MIME type and description (UTF-16LE, zero-ended), data.
void readPicture(const std::string& v, SongTags& tags) {
    if (v.size() < 5) return;
    const bool front = static_cast<unsigned char>(v[0]) == FrontCover;
    const uint64_t dataLength = littleEndian(v, 1, 4);
    size_t at = 5;
    std::string mime;
    for (int text = 0; text < 2; ++text) {
        size_t start = at;
        while (at + 1 < v.size() && (v[at] != '\0' || v[at + 1] != '\0')) at += 2;
        // The text has no zero unit before the value ends, so the data cannot be located and the
        // picture is dropped.
        if (at + 1 >= v.size()) return;
        if (text == 0) mime = utf16ToUtf8(v.substr(start, at - start), false);
        at += 2;
    }
    // `at` is at most the value's size here, so the subtraction cannot wrap. Bytes after the
    // stated length are left out.
    if (dataLength == 0 || dataLength > v.size() - at) return;
    if (!tags.coverArt.empty() && !front) return;
    tags.coverArt = v.substr(at, dataLength);
    // Set together with the bytes, even when empty, so a replaced picture's MIME type does not
    // linger.
    tags.coverMime = mime;
}

void readExtendedContentDescription(const std::string& o, SongTags& tags) {
    if (o.size() < 2) return;
    const uint64_t count = littleEndian(o, 0, 2);
    size_t at = 2;
    for (uint64_t i = 0; i < count; ++i) {
        if (o.size() - at < 2) return;
        const size_t nameLength = littleEndian(o, at, 2);
        at += 2;
        // The 4 covers the type and value length that follow the name, so both can be read without
        // another test.
        if (o.size() - at < nameLength + 4) return;
        const std::string name = wideText(o.substr(at, nameLength));
        at += nameLength;
        const auto type = static_cast<uint16_t>(littleEndian(o, at, 2));
        const size_t valueLength = littleEndian(o, at + 2, 2);
        at += 4;
        if (o.size() - at < valueLength) return;
        const std::string value = o.substr(at, valueLength);
        // Moves on before the value is looked at, so attributes of unknown name or type are simply
        // passed over.
        at += valueLength;

        auto number = [&]() -> int {
            if (type == UnicodeText) return leadingNumber(wideText(value));
            // The length must match the type, since it sets how many bytes are read; a Dword of 07
            // 00 00 00 gives 7.
            if ((type == Dword && valueLength == 4) || (type == Qword && valueLength == 8) || (type == Word && valueLength == 2)) {
                uint64_t n = littleEndian(value, 0, static_cast<int>(valueLength));
                return n > INT32_MAX ? 0 : static_cast<int>(n);
            }
            return 0;
        };
        if (name == "WM/AlbumTitle" && type == UnicodeText && tags.album.empty()) {
            tags.album = wideText(value);
        } else if (name == "WM/TrackNumber" && tags.trackNumber == 0) {
            // A result of 0 counts as no number, so a later attribute can still supply one.
            tags.trackNumber = number();
        } else if (name == "WM/Track" && tags.trackNumber == 0) {
            // The old field counts from zero.
            int n = number();
            // A stored 4 becomes track 5. The upper bound keeps the addition within int.
            if (type != UnicodeText && n >= 0 && n < INT32_MAX) tags.trackNumber = n + 1;
        } else if (name == "WM/Picture" && type == ByteArray) {
            readPicture(value, tags);
        }
    }
}

}  // namespace

bool isAsfHeader(const std::string& head) { return head.size() >= 16 && isGuid(head, 0, HeaderObject); }

bool readAsfHeader(const std::string& bytes, SongTags& tags) {
    if (!isGuid(bytes, 0, HeaderObject) || bytes.size() < 30) return false;
    const uint64_t headerSize = littleEndian(bytes, 16, 8);
    // `bytes` may hold less than the whole header: with a stated size of 5000 and 3000 bytes
    // given, the walk ends at 3000.
    const size_t end = headerSize < bytes.size() ? static_cast<size_t>(headerSize) : bytes.size();
    size_t at = 30;  // the header object's own fields: object count and two reserved bytes
    while (at + ObjectHeader <= end) {
        const uint64_t size = littleEndian(bytes, at + 16, 8);
        // A size below 24 would make the body length wrap, and a size of 0 would keep the loop in
        // place forever. Comparing with `end - at` avoids a sum that could overflow.
        if (size < ObjectHeader || size > end - at) break;
        const std::string body = bytes.substr(at + ObjectHeader, static_cast<size_t>(size) - ObjectHeader);
        if (isGuid(bytes, at, ContentDescription)) readContentDescription(body, tags);
        else if (isGuid(bytes, at, ExtendedContentDescription)) readExtendedContentDescription(body, tags);
        // The size includes the object's own 24 bytes: an object at 30 of size 100 has a body of
        // 76 bytes, and the next starts at 130.
        at += static_cast<size_t>(size);
    }
    // True says that the bytes are an ASF header, even if no tag was found in it.
    return true;
}

}  // namespace orlina
