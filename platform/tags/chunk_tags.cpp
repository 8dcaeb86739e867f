// Tags of WAVE and AIFF files, which keep everything in chunks: a WAVE's LIST chunk of type INFO
// (INAM title, IART artist, IPRD album, IPRT or ITRK track), AIFF's NAME and AUTH chunks, and in
// both an ID3v2 tag kept as a chunk of its own ("id3 " or "ID3 "), as sound editors write it.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>

#include "platform/tags/tag_formats.h"
#include "platform/tags/tag_text.h"

namespace orlina {

namespace {

// A tag chunk holding cover art is as large as the picture; a larger chunk is not read.
constexpr uint32_t MaxTagChunkBytes = 16 * 1024 * 1024;
// Chunks looked at before giving up: a real file has a handful, a broken one could make the
// walk read the whole file eight bytes at a time.
constexpr int MaxChunks = 512;

void setText(std::string& field, const std::string& body) {
    if (field.empty()) field = codePageText(body);
}

void addArtist(SongTags& tags, const std::string& body) {
    if (!tags.artists.empty()) return;
    std::string artist = codePageText(body);
    if (!artist.empty()) tags.artists.push_back(std::move(artist));
}

}  // namespace

void readRiffInfo(const std::string& list, SongTags& tags) {
    if (list.compare(0, 4, "INFO") != 0) return;
    // Sub-chunks: a four-letter id, a little-endian size, the text, a pad byte after odd sizes.
    for (size_t at = 4; at + 8 <= list.size();) {
        const std::string id = list.substr(at, 4);
        const uint32_t size = littleEndian32(list, at + 4);
        if (size > list.size() - at - 8) return;
        const std::string body = list.substr(at + 8, size);
        if (id == "INAM") setText(tags.title, body);
        else if (id == "IART") addArtist(tags, body);
        else if (id == "IPRD") setText(tags.album, body);
        else if ((id == "IPRT" || id == "ITRK") && tags.trackNumber == 0) tags.trackNumber = leadingNumber(codePageText(body));
        at += 8 + static_cast<size_t>(size) + (size & 1);
    }
}

bool isChunkedSound(const std::string& head) {
    if (head.size() < 12) return false;
    return (head.compare(0, 4, "RIFF") == 0 && head.compare(8, 4, "WAVE") == 0) ||
           (head.compare(0, 4, "FORM") == 0 && (head.compare(8, 4, "AIFF") == 0 || head.compare(8, 4, "AIFC") == 0));
}

bool readChunkTags(const std::string& path, SongTags& tags) {
    std::ifstream in(path, std::ios::binary);
    std::string head(12, '\0');
    if (!in.read(head.data(), 12) || !isChunkedSound(head)) return false;
    const bool wave = head.compare(0, 4, "RIFF") == 0;
    // Where an ID3v2 chunk and the format's own chunks both say something, the ID3v2 tag wins:
    // it holds any character, where INFO and NAME texts may be cut to a code page.
    SongTags own;
    std::string id3;
    in.seekg(0, std::ios::end);
    const std::streamoff fileSize = in.tellg();
    std::streamoff at = 12;
    for (int n = 0; n < MaxChunks; ++n) {
        std::string header(8, '\0');
        in.clear();
        in.seekg(at);
        if (!in.read(header.data(), 8)) break;
        const std::string id = header.substr(0, 4);
        const uint32_t size = wave ? littleEndian32(header, 4) : bigEndian32(header, 4);
        const bool wanted = id == "id3 " || id == "ID3 " || (wave && id == "LIST") || (!wave && (id == "NAME" || id == "AUTH"));
        if (wanted && size <= MaxTagChunkBytes) {
            // A size that runs past the end of the file gives what is there.
            std::string body(static_cast<size_t>(std::min<std::streamoff>(size, std::max<std::streamoff>(fileSize - at - 8, 0))), '\0');
            in.read(body.data(), static_cast<std::streamsize>(body.size()));
            body.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
            if (id == "LIST") readRiffInfo(body, own);
            else if (id == "NAME") setText(own.title, body);
            else if (id == "AUTH") addArtist(own, body);
            else if (id3.empty()) id3 = std::move(body);
        }
        // Chunks are padded to an even length in both formats.
        at += 8 + static_cast<std::streamoff>(size) + (size & 1);
    }
    if (!id3.empty()) readId3v2(id3, tags);
    if (tags.title.empty()) tags.title = own.title;
    if (tags.artists.empty()) tags.artists = own.artists;
    if (tags.album.empty()) tags.album = own.album;
    if (tags.trackNumber == 0) tags.trackNumber = own.trackNumber;
    return true;
}

}  // namespace orlina
