// The folder where songs' cover art is kept as files, for the desktop's media controls to show:
// `cacheFolder` + "/orlina-player/cover-art/", one file a picture, named after a hash of its
// bytes (the same picture in every song of an album is one file).
//
// The folder is bounded: after a new picture is kept, the least recently used pictures go while
// the folder holds more than 200 files or more than 50 MB. A picture is used when it is kept or
// found there again (its modification time says when), so an album listened to again stays.
// Several players may share the folder: a picture is written beside its final name and renamed
// into place, and a file another player removed meanwhile is no fault.
#pragma once

#include <cstdint>
#include <string>

namespace orlina {

struct CoverArtLimits {
    size_t files = 200;
    uint64_t bytes = 50ull * 1024 * 1024;
};

class CoverArtFolder {
public:
    // `cacheFolder`: $XDG_CACHE_HOME, else $HOME/.cache; empty keeps no cover art.
    explicit CoverArtFolder(std::string cacheFolder, CoverArtLimits limits = {});
    static std::string defaultCacheFolder();

    // Keeps the picture and returns its file's absolute path, or the empty text when it could
    // not be kept.
    std::string keep(const std::string& bytes, const std::string& mime);
    const std::string& folder() const { return folder_; }

private:
    // Removes the least recently used files beyond the limits, never `keptNow`.
    void trim(const std::string& keptNow);

    std::string folder_;
    CoverArtLimits limits_;
};

}  // namespace orlina
