// Which codec an Ogg file carries, told by the first packet of its first page ("\x01vorbis",
// "OpusHead", "\x7fFLAC"), never by the file's ending.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orlina::song_engine {

class SongFile;

enum class OggCodec { None, Vorbis, Opus, Flac };

// The codec of the stream whose first bytes are `head` (`bytes` of them); None when they are
// not the first page of an Ogg stream or its codec is none of those.
OggCodec oggCodec(const uint8_t* head, size_t bytes);
OggCodec oggCodec(const SongFile& file);

// The granule position of the file's last page (for FLAC and Vorbis the count of samples up to
// its end); 0 when no page is found in the file's last 64 KB.
int64_t oggLastGranule(const SongFile& file);

}  // namespace orlina::song_engine
