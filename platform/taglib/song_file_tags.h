// A song file's tags read through TagLib, which tells the format by the file's name and, where
// that does not say, by its content: ID3v1 and ID3v2 (all versions), APE, Vorbis comments in
// Ogg Vorbis, Opus, FLAC and Ogg FLAC, ASF, RIFF INFO and ID3 chunks of WAVE and AIFF, MP4.
// Where a file has several tags, the richer one wins field by field and the others fill what
// it lacks (ID3v2 before APE before ID3v1; FLAC's comments before its ID3 tags; a WAVE's ID3
// chunk before its INFO list).
#pragma once

#include <string>

#include "platform/song_tags.h"

namespace orlina {

struct FileTags {
    SongTags song;          // its coverArtPath stays empty: keeping the picture is not reading
    std::string cover;      // the embedded picture's bytes as stored, empty when none
    std::string coverMime;  // as the tag gives it, possibly empty

    bool operator==(const FileTags&) const = default;
};

// Never throws and never fails loudly: a file that cannot be read gives nothing.
FileTags readSongFileTags(const std::string& path);

}  // namespace orlina
