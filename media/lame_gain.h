// The ReplayGain fields LAME writes into the first frame of an MP3 (the LAME tag after the
// Xing or Info header): the peak amplitude, the radio gain (the track gain) and the audiophile
// gain (the album gain). Used only when the song's tags hold no gain.
#pragma once

#include <cstddef>
#include <string>

#include "platform/song_tags.h"

namespace orlina {

// How far into a file the first frame is looked for, past any ID3v2 tags: an encoder writes
// the LAME tag into the very first frame, so a file whose sound starts later has none.
constexpr size_t LameSearchBytes = 4096;

// The fields found in `head`, the first bytes of a file (ID3v2 tags are skipped as far as
// they lie inside it). Missing fields stay empty; bytes that are no LAME tag give nothing.
ReplayGainTags lameGainOf(const unsigned char* head, size_t size);

// Reads the head of the file at `path` (ID3v2 tags skipped) and gives lameGainOf of it.
ReplayGainTags readLameGain(const std::string& path);

}  // namespace orlina
