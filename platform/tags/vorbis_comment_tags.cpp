#include <ogg/ogg.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/tags/tag_formats.h"
#include "platform/tags/tag_text.h"

namespace orlina {

namespace {

// A comment packet with cover art is as large as the picture; anything past this is not a tag
// worth holding in memory.
constexpr size_t MaxCommentPacket = 16 * 1024 * 1024;
// The comment header follows the identification header within the first few pages; a file
// that has not shown it by then has none.
constexpr int MaxPagesBeforeComments = 64;
constexpr uint32_t FrontCover = 3;

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string base64Decoded(const std::string& text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    out.reserve(text.size() * 3 / 4);
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        int v = value(c);
        if (v < 0) continue;  // padding and line breaks
        bits = (bits << 6) | static_cast<uint32_t>(v);
        if (++count == 4) {
            out += static_cast<char>(bits >> 16);
            out += static_cast<char>(bits >> 8);
            out += static_cast<char>(bits);
            bits = 0;
            count = 0;
        }
    }
    if (count == 3) {
        out += static_cast<char>(bits >> 10);
        out += static_cast<char>(bits >> 2);
    } else if (count == 2) {
        out += static_cast<char>(bits >> 4);
    }
    return out;
}

}  // namespace

void readFlacPicture(const std::string& block, SongTags& tags) {
    // type, MIME length and MIME, description length and description, four numbers of the
    // image's geometry, data length and data: all lengths big-endian.
    if (block.size() < 8) return;
    const uint32_t type = bigEndian32(block, 0);
    const uint32_t mimeLength = bigEndian32(block, 4);
    if (mimeLength > block.size() - 8) return;
    size_t at = 8 + mimeLength;
    if (block.size() - at < 4) return;
    const uint32_t descriptionLength = bigEndian32(block, at);
    if (descriptionLength > block.size() - at - 4) return;
    at += 4 + descriptionLength;
    if (block.size() - at < 20) return;
    const uint32_t dataLength = bigEndian32(block, at + 16);
    at += 20;
    if (dataLength == 0 || dataLength > block.size() - at) return;
    // The first picture is kept unless a front cover comes later.
    if (!tags.coverArt.empty() && type != FrontCover) return;
    tags.coverArt = block.substr(at, dataLength);
    tags.coverMime = utf8OrReplaced(block.substr(8, mimeLength));
}

void readVorbisComment(const std::string& entry, SongTags& tags) {
    const size_t equals = entry.find('=');
    if (equals == std::string::npos) return;
    const std::string key = upper(entry.substr(0, equals));
    const std::string value = entry.substr(equals + 1);
    if (key == "METADATA_BLOCK_PICTURE") {
        readFlacPicture(base64Decoded(value), tags);
        return;
    }
    if (value.empty()) return;
    if (key == "TITLE" && tags.title.empty()) tags.title = utf8OrReplaced(value);
    // Each ARTIST comment names one artist.
    else if (key == "ARTIST") tags.artists.push_back(utf8OrReplaced(value));
    else if (key == "ALBUM" && tags.album.empty()) tags.album = utf8OrReplaced(value);
    else if (key == "TRACKNUMBER" && tags.trackNumber == 0) tags.trackNumber = leadingNumber(value);
}

void readVorbisComments(const std::string& block, SongTags& tags) {
    if (block.size() < 4) return;
    const uint32_t vendorLength = littleEndian32(block, 0);
    if (vendorLength > block.size() - 4 || block.size() - 4 - vendorLength < 4) return;
    size_t at = 4 + vendorLength;
    uint32_t count = littleEndian32(block, at);
    at += 4;
    for (uint32_t i = 0; i < count && block.size() - at >= 4; ++i) {
        const uint32_t length = littleEndian32(block, at);
        at += 4;
        if (length > block.size() - at) return;
        readVorbisComment(block.substr(at, length), tags);
        at += length;
    }
}

bool readOggVorbisComments(const std::string& path, SongTags& tags) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return false;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    ogg_stream_state stream;
    bool streamOpen = false;
    int packets = 0, pages = 0;
    std::string comments;
    bool found = false, failed = false;
    while (!found && !failed && pages < MaxPagesBeforeComments) {
        ogg_page page;
        int r = ogg_sync_pageout(&sync, &page);
        if (r == 0) {
            char* buffer = ogg_sync_buffer(&sync, 4096);
            size_t got = buffer ? std::fread(buffer, 1, 4096, file.get()) : 0;
            if (got == 0) break;
            ogg_sync_wrote(&sync, static_cast<long>(got));
            continue;
        }
        if (r < 0) continue;  // skipped bytes before a page
        ++pages;
        if (!streamOpen) {
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            streamOpen = true;
        }
        // Only the first logical stream is looked at.
        if (ogg_page_serialno(&page) != stream.serialno) continue;
        ogg_stream_pagein(&stream, &page);
        ogg_packet packet;
        while (ogg_stream_packetout(&stream, &packet) == 1) {
            if (static_cast<size_t>(packet.bytes) > MaxCommentPacket) {
                failed = true;
                break;
            }
            std::string data(reinterpret_cast<const char*>(packet.packet), static_cast<size_t>(packet.bytes));
            if (packets++ == 1) {
                if (data.size() >= 7 && data.compare(0, 7, "\x03vorbis") == 0) {
                    comments = data.substr(7);
                    found = true;
                } else if (data.size() >= 8 && data.compare(0, 8, "OpusTags") == 0) {
                    comments = data.substr(8);
                    found = true;
                } else {
                    failed = true;
                }
                break;
            }
        }
        // A comment packet spread over many pages grows the stream's buffer: stop past the limit.
        if (streamOpen && static_cast<size_t>(stream.body_fill) > MaxCommentPacket) failed = true;
    }
    if (streamOpen) ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    if (!found) return false;
    readVorbisComments(comments, tags);
    return true;
}

}  // namespace orlina
