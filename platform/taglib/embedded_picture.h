// The cover art a song file embeds, whichever tag format holds it: ID3v2 pictures (MP3, WAVE,
// AIFF, FLAC with an ID3v2 tag), FLAC's own picture blocks, the pictures of Vorbis comments
// (Ogg Vorbis, Opus, Ogg FLAC), ASF's WM/Picture, MP4's covr and APE's front cover.
#pragma once

#include <taglib/tfile.h>

#include <string>

namespace orlina {

struct EmbeddedPicture {
    std::string bytes;  // as stored (JPEG, PNG, ...); empty: the song has no picture
    std::string mime;   // as the tag gives it, possibly empty
};

// The song's front cover, else the first picture it holds.
EmbeddedPicture embeddedPicture(TagLib::File& file);

}  // namespace orlina
