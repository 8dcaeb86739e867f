// Which decoder of the song engine takes a file, chosen by its content; the file's ending is
// only a hint of which decoder to try first. A file no decoder takes (WMA, ADPCM WAVE, AAC,
// noise, a folder) goes to the libmpv device instead.
#pragma once

#include <memory>
#include <string>

#include "platform/song_engine/song_decoder.h"

namespace orlina::song_engine {

// The decoder for the file, opened and ready to read from 0; null when no decoder takes it.
std::unique_ptr<SongDecoder> openSongDecoder(const std::string& path);

// Whether a decoder takes the file: what the player asks before it decides whether libmpv will
// be needed. Reads the file's first bytes only (and, for MP3, its first few frames).
bool songEngineTakes(const std::string& path);

// Each decoder's own open; null when the content is not its format or holds no playable sound.
std::unique_ptr<SongDecoder> openMp3Decoder(const std::string& path);
std::unique_ptr<SongDecoder> openWaveDecoder(const std::string& path);
std::unique_ptr<SongDecoder> openSndfileDecoder(const std::string& path);  // AIFF
std::unique_ptr<SongDecoder> openVorbisDecoder(const std::string& path);
std::unique_ptr<SongDecoder> openOpusDecoder(const std::string& path);
std::unique_ptr<SongDecoder> openOggFlacDecoder(const std::string& path);

}  // namespace orlina::song_engine
