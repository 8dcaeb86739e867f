// The tag reader on Linux: ID3v2 and ID3v1 (MP3), Vorbis comments (Ogg Vorbis and Opus),
// FLAC's own comments and pictures through libFLAC, and ASF (WMA) headers, told apart by the
// file's first bytes rather than its name. Cover art is kept in the user's cache folder,
// `cacheFolder` + "/orlina-player/cover-art/", under a name made from a hash of its bytes.
#pragma once

#include <string>

#include "platform/song_tags.h"

namespace orlina {

class FileTagReader : public TagReader {
public:
    // `cacheFolder`: $XDG_CACHE_HOME, else $HOME/.cache; empty keeps no cover art.
    explicit FileTagReader(std::string cacheFolder) : cacheFolder_(std::move(cacheFolder)) {}
    static std::string defaultCacheFolder();

    SongTags read(const std::string& path) override;
    std::string storeCoverArt(const std::string& bytes, const std::string& mime) override;

private:
    std::string cacheFolder_;
};

}  // namespace orlina
