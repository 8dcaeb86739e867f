/*
 * Parses ID3 tags from bytes already in memory and copies title, artists, album, track number and
 * cover into SongTags. The size function checks the ten-byte header and tells the caller how much
 * to load; the ID3v2 reader checks it again, then walks the frames one after another. Text frames
 * are split at terminators and decoded to UTF-8 by the helpers of tag_text.h, while pictures
 * compete in a local variable before one is stored. Fields that already hold something are left
 * alone, so the order in which readers are called decides which tag wins.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/tags/tag_formats.h"
#include "platform/tags/tag_text.h"

namespace orlina {

namespace {

constexpr unsigned char FrontCover = 3;

// Seven bits per byte, so the result stays below 2^28. The bytes 00 00 02 01 give 2 * 128 + 1 =
// 257, where a plain big-endian reading gives 513.
uint32_t syncsafe(const unsigned char* p) {
    return (uint32_t{p[0] & 0x7Fu} << 21) | (uint32_t{p[1] & 0x7Fu} << 14) | (uint32_t{p[2] & 0x7Fu} << 7) |
           (p[3] & 0x7Fu);
}

uint32_t bigEndian(const unsigned char* p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

// Unsynchronisation put a zero byte after every 0xFF; take those out again.
std::string resynchronised(const std::string& in) {
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        out += in[i];
        // Just one zero is dropped per 0xFF: FF 00 00 becomes FF 00. A 0xFF that ends the input is
        // kept.
        if (static_cast<unsigned char>(in[i]) == 0xFF && i + 1 < in.size() && in[i + 1] == '\0') ++i;
    }
    return out;
}

// Where the text in `encoding` that starts at `from` ends (its terminator's first byte), and
// where the next one starts.
void findTerminator(const std::string& data, size_t from, unsigned char encoding, size_t& end, size_t& next) {
    if (encoding == 1 || encoding == 2) {
        // Steps by whole UTF-16 units from `from`, because two zero bytes can also straddle two
        // characters: in 41 00 00 01 the middle zeros belong to different units and end nothing.
        for (size_t i = from; i + 1 < data.size(); i += 2) {
            if (data[i] == '\0' && data[i + 1] == '\0') {
                end = i;
                next = i + 2;
                return;
            }
        }
        // Without a terminator the text runs to the end of the data, and `next` at the size tells
        // callers that nothing follows.
        end = next = data.size();
        return;
    }
    size_t zero = data.find('\0', from);
    end = zero == std::string::npos ? data.size() : zero;
    next = zero == std::string::npos ? data.size() : zero + 1;
}

std::string decodeText(const std::string& raw, unsigned char encoding) {
    switch (encoding) {
        case 0: return latin1ToUtf8(raw);
        case 1: {
            // UTF-16 with a byte order mark; without one, little-endian as most writers use.
            if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFE &&
                static_cast<unsigned char>(raw[1]) == 0xFF)
                return utf16ToUtf8(raw.substr(2), true);
            // The mark is cut off so that it doesn't become a U+FEFF at the start of the text.
            if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFF &&
                static_cast<unsigned char>(raw[1]) == 0xFE)
                return utf16ToUtf8(raw.substr(2), false);
            return utf16ToUtf8(raw, false);
        }
        case 2: return utf16ToUtf8(raw, true);
        // Encoding 3 is UTF-8; an unknown encoding byte is read the same way, with invalid bytes
        // replaced.
        default: return utf8OrReplaced(raw);
    }
}

// The texts of a text frame; version 2.4 separates several values with terminators.
std::vector<std::string> textValues(const std::string& frame) {
    std::vector<std::string> values;
    if (frame.empty()) return values;
    const auto encoding = static_cast<unsigned char>(frame[0]);
    size_t at = 1;
    while (at < frame.size()) {
        // `next` is past `at` in every case, so the loop ends. With encoding 0, "A", a zero byte
        // and "B" give two values; a terminator at the very end adds no empty one.
        size_t end = 0, next = 0;
        findTerminator(frame, at, encoding, end, next);
        std::string text = decodeText(frame.substr(at, end - at), encoding);
        if (!text.empty()) values.push_back(text);
        at = next;
    }
    return values;
}

struct Picture {
    std::string bytes, mime;
    bool front = false;
};

// APIC (2.3, 2.4): encoding, MIME type, picture type, description, data. PIC (2.2) has a
// three-letter image format where APIC has the MIME type.
bool readPicture(const std::string& frame, bool threeLetterFormat, Picture& picture) {
    // On false, `picture` may be partly filled, so callers must not use it then.
    if (frame.size() < 2) return false;
    const auto encoding = static_cast<unsigned char>(frame[0]);
    size_t at = 1;
    if (threeLetterFormat) {
        // Five bytes cover the encoding, the three letters and the picture type.
        if (frame.size() < 5) return false;
        std::string format = frame.substr(1, 3);
        picture.mime = format == "PNG" ? "image/png" : format == "JPG" ? "image/jpeg" : "";
        at = 4;
    } else {
        // The MIME type ends at a single zero byte whatever the frame's encoding, which applies to
        // the description only.
        size_t zero = frame.find('\0', at);
        if (zero == std::string::npos) return false;
        picture.mime = frame.substr(at, zero - at);
        at = zero + 1;
    }
    if (at >= frame.size()) return false;
    picture.front = static_cast<unsigned char>(frame[at]) == FrontCover;
    size_t end = 0, next = 0;
    findTerminator(frame, at + 1, encoding, end, next);
    // Nothing after the description means no image, so a true result comes with at least one byte
    // of picture.
    if (next >= frame.size()) return false;
    picture.bytes = frame.substr(next);
    return true;
}

// Keeps the first value only, and only in an empty field, so a repeated frame can't replace an
// earlier one.
void fillText(std::string& field, const std::vector<std::string>& values) {
    if (field.empty() && !values.empty()) field = values.front();
}

}  // namespace

size_t id3v2Size(const std::string& head) {
    if (head.size() < 10 || head.compare(0, 3, "ID3") != 0) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(head.data());
    // A size byte with its top bit set is not syncsafe, so the header is refused rather than
    // masked into a wrong size.
    if (p[3] < 2 || p[3] > 4 || (p[6] | p[7] | p[8] | p[9]) & 0x80) return 0;
    const bool footer = p[3] == 4 && (p[5] & 0x10);
    // With size bytes 00 00 02 01 the tag takes 10 + 257 = 267 bytes, or 277 with a footer.
    return 10 + syncsafe(p + 6) + (footer ? 10 : 0);
}

bool readId3v2(const std::string& bytes, SongTags& tags) {
    const size_t total = id3v2Size(bytes);
    if (total == 0) return false;
    const auto version = static_cast<unsigned char>(bytes[3]);
    const auto flags = static_cast<unsigned char>(bytes[5]);
    // A 2.4 footer is counted in the total but holds no frames.
    const size_t frames = std::min<size_t>(syncsafe(reinterpret_cast<const unsigned char*>(bytes.data()) + 6),
                                           std::min(total, bytes.size()) - 10);
    // Cut before zeros are removed, since the header's size counts the bytes as stored. A
    // truncated tag leaves a shorter body, and its complete frames are still read.
    std::string body = bytes.substr(10, frames);
    // Up to 2.3 the flag covers the whole body, frame headers included; 2.4 marks it frame by
    // frame, handled in the loop below.
    if (version < 4 && (flags & 0x80)) body = resynchronised(body);

    size_t at = 0;
    if (flags & 0x40 && body.size() >= 4) {
        // The extended header says nothing the controls show: step over it.
        const auto* p = reinterpret_cast<const unsigned char*>(body.data());
        // The 2.4 size is syncsafe and includes its own four bytes; the 2.3 size leaves them out,
        // hence the + 4. A size beyond the body just keeps the loop from starting.
        at = version == 4 ? syncsafe(p) : bigEndian(p, 4) + 4;
    }
    const size_t headerSize = version == 2 ? 6 : 10;
    const size_t idSize = version == 2 ? 3 : 4;
    Picture cover;
    bool haveCover = false;
    while (at + headerSize <= body.size()) {
        const auto* h = reinterpret_cast<const unsigned char*>(body.data() + at);
        if (h[0] == 0) break;  // padding
        const std::string id = body.substr(at, idSize);
        // Using the wrong form would lose every later frame once a size reaches 128, as the next
        // header would be sought in the wrong place.
        uint32_t size = version == 2 ? bigEndian(h + 3, 3) : version == 4 ? syncsafe(h + 4) : bigEndian(h + 4, 4);
        const uint16_t frameFlags = version == 2 ? 0 : static_cast<uint16_t>((h[8] << 8) | h[9]);
        at += headerSize;
        // The loop condition keeps `at` within the body, so the subtraction can't wrap. A frame
        // longer than the rest ends the walk, but what was read before it stays.
        if (size > body.size() - at) break;
        std::string frame = body.substr(at, size);
        at += size;

        // Compressed or encrypted frames are left out.
        if (version == 3 && (frameFlags & 0x00C0)) continue;
        if (version == 4) {
            if (frameFlags & 0x000C) continue;
            if (frameFlags & 0x0002) frame = resynchronised(frame);
            // This flag means that a four-byte data length precedes the content; left in, its
            // first byte would be taken for the text encoding.
            if (frameFlags & 0x0001) frame = frame.size() >= 4 ? frame.substr(4) : std::string();
        }

        if (id == "TIT2" || id == "TT2") {
            fillText(tags.title, textValues(frame));
        } else if (id == "TPE1" || id == "TP1") {
            // Artists keep all values of the first frame that has some, unlike title and album.
            if (tags.artists.empty()) tags.artists = textValues(frame);
        } else if (id == "TALB" || id == "TAL") {
            fillText(tags.album, textValues(frame));
        } else if (id == "TRCK" || id == "TRK") {
            std::vector<std::string> values = textValues(frame);
            if (tags.trackNumber == 0 && !values.empty()) tags.trackNumber = leadingNumber(values.front());
        } else if (id == "APIC" || id == "PIC") {
            Picture picture;
            // The front cover wins; otherwise the first picture.
            if (readPicture(frame, id == "PIC", picture) && !picture.bytes.empty() && (!haveCover || (picture.front && !cover.front))) {
                cover = picture;
                haveCover = true;
            }
        }
    }
    // Checked only after the walk, so a front cover can still replace an earlier picture of this
    // same tag, but not a cover set before the call.
    if (haveCover && tags.coverArt.empty()) {
        tags.coverArt = cover.bytes;
        tags.coverMime = utf8OrReplaced(cover.mime);
    }
    return true;
}

// Title, artist and album are 30-byte fields at offsets 3, 33 and 63; the comment's last two bytes
// are 125 and 126. A zero followed by 7 there means track 7, while a comment that fills byte 125
// gives no number.
bool readId3v1(const std::string& last128, SongTags& tags) {
    if (last128.size() != 128 || last128.compare(0, 3, "TAG") != 0) return false;
    auto field = [&](size_t offset, size_t length) { return codePageText(last128.substr(offset, length)); };
    if (tags.title.empty()) tags.title = field(3, 30);
    if (tags.artists.empty()) {
        std::string artist = field(33, 30);
        if (!artist.empty()) tags.artists.push_back(artist);
    }
    if (tags.album.empty()) tags.album = field(63, 30);
    // ID3v1.1 keeps the track number in the comment's last byte, after a zero byte.
    if (tags.trackNumber == 0 && last128[125] == '\0' && last128[126] != '\0')
        tags.trackNumber = static_cast<unsigned char>(last128[126]);
    return true;
}

}  // namespace orlina
