// What a song file's own tags say about it (title, artists, album, track number, cover art),
// for the desktop's media controls. The window title does not use this: it keeps reading the
// ID3v1 title through media/id3v1_tag.h.
//
// Contract: read is mandatory and never fails loudly: a file that cannot be opened, has no
// tags or has broken ones gives what could be read, possibly nothing. storeCoverArt is
// optional (a reader that cannot keep files returns the empty text, and the controls then
// show no picture). Both are called from the main thread only.
#pragma once

#include <string>
#include <vector>

namespace orlina {

struct SongTags {
    // All texts are valid UTF-8: readers convert other character sets and replace bytes that
    // are not UTF-8 with U+FFFD. Empty means the tag has no such field.
    std::string title;
    std::vector<std::string> artists;
    std::string album;
    int trackNumber = 0;  // 0: none
    std::string coverArt;  // the embedded picture's bytes as stored (JPEG, PNG, ...)
    std::string coverMime;

    bool operator==(const SongTags&) const = default;
};

class TagReader {
public:
    virtual ~TagReader() = default;
    virtual SongTags read(const std::string& path) = 0;
    // Keeps the cover art as a file and returns its absolute path, or the empty text.
    virtual std::string storeCoverArt(const std::string& bytes, const std::string& mime) {
        (void)bytes;
        (void)mime;
        return {};
    }
};

}  // namespace orlina
