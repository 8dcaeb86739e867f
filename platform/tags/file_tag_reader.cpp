#include "platform/tags/file_tag_reader.h"

#include <FLAC/metadata.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/file_write.h"
#include "platform/tags/tag_formats.h"
#include "platform/tags/tag_text.h"

namespace orlina {

namespace {

// An ID3v2 or ASF header holding cover art is as large as the picture; past this the file is
// not read for tags.
constexpr size_t MaxHeaderBytes = 16 * 1024 * 1024;
constexpr size_t Id3v1Size = 128;

std::string readAt(std::ifstream& in, std::streamoff offset, size_t length) {
    std::string bytes(length, '\0');
    in.clear();
    in.seekg(offset);
    in.read(bytes.data(), static_cast<std::streamsize>(length));
    bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

void readFlac(const std::string& path, SongTags& tags) {
    FLAC__Metadata_SimpleIterator* it = FLAC__metadata_simple_iterator_new();
    if (!it) return;
    if (FLAC__metadata_simple_iterator_init(it, path.c_str(), true, false)) {
        do {
            const FLAC__MetadataType type = FLAC__metadata_simple_iterator_get_block_type(it);
            if (type != FLAC__METADATA_TYPE_VORBIS_COMMENT && type != FLAC__METADATA_TYPE_PICTURE) continue;
            FLAC__StreamMetadata* block = FLAC__metadata_simple_iterator_get_block(it);
            if (!block) continue;
            if (type == FLAC__METADATA_TYPE_VORBIS_COMMENT) {
                const auto& vc = block->data.vorbis_comment;
                for (FLAC__uint32 i = 0; i < vc.num_comments; ++i)
                    readVorbisComment(std::string(reinterpret_cast<const char*>(vc.comments[i].entry),
                                                  vc.comments[i].length),
                                      tags);
            } else {
                const auto& pic = block->data.picture;
                // libFLAC keeps the file's 32-bit type in an enum field whatever its value:
                // read the number, not the enum, which holds only the types the format names.
                static_assert(sizeof(pic.type) == sizeof(uint32_t));
                uint32_t pictureType = 0;
                std::memcpy(&pictureType, &pic.type, sizeof pictureType);
                const bool front = pictureType == FLAC__STREAM_METADATA_PICTURE_TYPE_FRONT_COVER;
                if (pic.data_length > 0 && (tags.coverArt.empty() || front)) {
                    tags.coverArt.assign(reinterpret_cast<const char*>(pic.data), pic.data_length);
                    tags.coverMime = utf8OrReplaced(pic.mime_type ? pic.mime_type : "");
                }
            }
            FLAC__metadata_object_delete(block);
        } while (FLAC__metadata_simple_iterator_next(it));
    }
    FLAC__metadata_simple_iterator_delete(it);
}

// The bytes' FNV-1a hash: the same picture in every song of an album is one file.
std::string hashName(const std::string& bytes) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

std::string extensionFor(const std::string& mime, const std::string& bytes) {
    if (mime == "image/png" || bytes.compare(0, 4, "\x89PNG") == 0) return ".png";
    if (mime == "image/jpeg" || mime == "image/jpg" || bytes.compare(0, 3, "\xFF\xD8\xFF") == 0) return ".jpg";
    return ".img";
}

bool makeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}

}  // namespace

std::string FileTagReader::defaultCacheFolder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.cache";
    return {};
}

SongTags FileTagReader::read(const std::string& path) {
    SongTags tags;
    std::ifstream in(path, std::ios::binary);
    if (!in) return tags;
    const std::string head = readAt(in, 0, 16);
    if (head.compare(0, 4, "fLaC") == 0) {
        readFlac(path, tags);
    } else if (head.compare(0, 4, "OggS") == 0) {
        readOggVorbisComments(path, tags);
    } else if (isAsfHeader(head)) {
        // The header object's size is in its first 24 bytes.
        const std::string sizeBytes = readAt(in, 16, 8);
        uint64_t size = 0;
        for (int i = 7; i >= 0 && sizeBytes.size() == 8; --i) size = (size << 8) | static_cast<unsigned char>(sizeBytes[static_cast<size_t>(i)]);
        if (size <= MaxHeaderBytes) readAsfHeader(readAt(in, 0, static_cast<size_t>(size)), tags);
    } else {
        // WAVE and AIFF: their tag chunks; MP3 and anything else: ID3v2 at the start. Then an
        // ID3v1 tag at the end for what they lack (old tools append one to any file).
        if (isChunkedSound(head)) {
            readChunkTags(path, tags);
        } else {
            const size_t v2 = id3v2Size(head);
            if (v2 > 0 && v2 <= MaxHeaderBytes) readId3v2(readAt(in, 0, v2), tags);
        }
        in.clear();
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        if (size >= static_cast<std::streamoff>(Id3v1Size))
            readId3v1(readAt(in, size - static_cast<std::streamoff>(Id3v1Size), Id3v1Size), tags);
    }
    return tags;
}

std::string FileTagReader::storeCoverArt(const std::string& bytes, const std::string& mime) {
    if (cacheFolder_.empty() || bytes.empty()) return {};
    const std::string folder = cacheFolder_ + "/orlina-player/cover-art";
    const std::string target = folder + "/" + hashName(bytes) + extensionFor(mime, bytes);
    struct stat st{};
    if (stat(target.c_str(), &st) == 0 && static_cast<size_t>(st.st_size) == bytes.size()) return target;
    if (!makeFolders(folder)) return {};
    // Written beside its final name and renamed into place, so that a reader never sees half a
    // picture, even when two players store the same one at once.
    std::string temp = folder + "/.cover-XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return {};
    const bool written = writeAll(fd, bytes) && fchmod(fd, 0644) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || std::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return {};
    }
    return target;
}

}  // namespace orlina
