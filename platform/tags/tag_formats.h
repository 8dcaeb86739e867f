// The readers of each tag format, used by the file tag reader. Each one takes the bytes it
// needs and fills only the fields still empty in `tags`, so a reader called later (ID3v1 after
// ID3v2) only adds what the first one lacked. Bytes from files are trusted in nothing: every
// length is checked against what is there.
#pragma once

#include <string>

#include "platform/song_tags.h"

namespace orlina {

// An ID3v2 tag (versions 2.2, 2.3 and 2.4) at the start of `bytes`; false when there is none.
bool readId3v2(const std::string& bytes, SongTags& tags);
// The size of the ID3v2 tag starting `head` (its first 10 bytes), header included; 0 when none.
size_t id3v2Size(const std::string& head);
// An ID3v1 tag: the last 128 bytes of a file. Its texts are read as the window title reads
// them: UTF-8 when they are valid UTF-8, else Windows-1252 (ISO-8859-1 and the quotes and
// dashes old Windows taggers wrote).
bool readId3v1(const std::string& last128, SongTags& tags);
// A Vorbis comment block (vendor, count, "KEY=value" entries), as Ogg Vorbis and FLAC store it.
void readVorbisComments(const std::string& block, SongTags& tags);
// One "KEY=value" comment; FLAC's own reader hands them over one at a time.
void readVorbisComment(const std::string& entry, SongTags& tags);
// A FLAC PICTURE block's body (also what METADATA_BLOCK_PICTURE holds in base64).
void readFlacPicture(const std::string& block, SongTags& tags);
// The comment packet of an Ogg Vorbis stream read from the file's first pages.
bool readOggVorbisComments(const std::string& path, SongTags& tags);
// Whether a file's first 16 bytes open an ASF (WMA) header object.
bool isAsfHeader(const std::string& head);
// The header object of an ASF (WMA) file.
bool readAsfHeader(const std::string& bytes, SongTags& tags);
// Whether a file's first 12 bytes open a WAVE (RIFF) or an AIFF (FORM) file.
bool isChunkedSound(const std::string& head);
// The tags of a WAVE or AIFF file: a WAVE's INFO list, AIFF's NAME and AUTH chunks, and an
// ID3v2 tag kept as a chunk, which wins where both say something. False when it is neither.
bool readChunkTags(const std::string& path, SongTags& tags);
// The body of a WAVE LIST chunk of type INFO.
void readRiffInfo(const std::string& list, SongTags& tags);

}  // namespace orlina
