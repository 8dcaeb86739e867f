// Feeds arbitrary bytes to the song tag readers: as a whole file (told apart by its first
// bytes, as the player reads it) and to each format's reader directly. None may crash, hang or
// leak, and every text they give must be valid UTF-8.
// Seeds: tests/fuzz/corpus/song_tags/ (small tagged MP3, Ogg, FLAC, WMA, WAVE and AIFF files). Build and run:
//   tests/fuzz/run_fuzzer.sh song_tags 60 tests/fuzz/song_tags_fuzz.cpp platform/tags/file_tag_reader.cpp \
//     platform/tags/id3_tags.cpp platform/tags/vorbis_comment_tags.cpp platform/tags/asf_tags.cpp platform/tags/chunk_tags.cpp platform/tags/tag_text.cpp \
//     platform/linux/display_text.cpp platform/linux/utf8.cpp platform/file_write.cpp -lFLAC -logg
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/tags/file_tag_reader.h"
#include "platform/tags/tag_formats.h"
#include "platform/tags/tag_text.h"

namespace {

void mustBeUtf8(const std::string& text) {
    if (orlina::utf8OrReplaced(text) != text) std::abort();
}

void check(const orlina::SongTags& tags) {
    mustBeUtf8(tags.title);
    mustBeUtf8(tags.album);
    mustBeUtf8(tags.coverMime);
    for (const std::string& a : tags.artists) mustBeUtf8(a);
    if (tags.trackNumber < 0) std::abort();
}

const std::string& scratchFile() {
    static const std::string path = [] {
        char name[] = "/tmp/orlina-tags-fuzz-XXXXXX";
        int fd = mkstemp(name);
        if (fd < 0) std::abort();
        close(fd);
        return std::string(name);
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    FILE* f = std::fopen(scratchFile().c_str(), "wb");
    if (!f) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    check(orlina::FileTagReader("").read(scratchFile()));

    orlina::SongTags direct;
    orlina::readId3v2(bytes, direct);
    orlina::readVorbisComments(bytes, direct);
    orlina::readFlacPicture(bytes, direct);
    orlina::readAsfHeader(bytes, direct);
    orlina::readRiffInfo(bytes, direct);
    if (size >= 128) orlina::readId3v1(bytes.substr(size - 128), direct);
    check(direct);
    return 0;
}
