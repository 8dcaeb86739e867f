// Picks the decoder by the file's first bytes: an Ogg stream by its first packet, a RIFF, RF64
// or BW64 container by the WAVE reader, a FORM one by libsndfile (AIFF), anything else only by
// the MP3 frame check. The ending is a hint only where the content cannot decide: a WAVE or AIFF
// container its decoder refuses may still hold MP3 frames, and an .mp3 name lets the MP3
// decoder try it.
#include "platform/song_engine/song_sniffer.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/song_engine/decoders/ogg_codec.h"
#include "platform/song_engine/decoders/song_file.h"

namespace orlina::song_engine {

namespace {

// Enough for an Ogg page header with its segment table and the first packet's tag.
constexpr long SniffBytes = 512;

bool hasMpegEnding(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
    std::string ending = path.substr(dot + 1);
    std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return std::tolower(c); });
    return ending == "mp3" || ending == "mp2" || ending == "mp1" || ending == "mpa" || ending == "mpga";
}

bool isWave(const uint8_t* head, long bytes) {
    if (bytes < 12) return false;
    for (const char* magic : {"RIFF", "RF64", "BW64"}) {
        if (std::memcmp(head, magic, 4) == 0) return true;
    }
    return false;
}

bool isAiff(const uint8_t* head, long bytes) { return bytes >= 12 && std::memcmp(head, "FORM", 4) == 0; }

}  // namespace

std::unique_ptr<SongDecoder> openSongDecoder(const std::string& path) {
    uint8_t head[SniffBytes];
    long got = 0;
    {
        SongFile file;
        if (!file.open(path)) return nullptr;
        got = file.readAt(0, head, SniffBytes);
        if (got <= 0) return nullptr;
    }
    switch (oggCodec(head, size_t(got))) {
    case OggCodec::Vorbis: return openVorbisDecoder(path);
    case OggCodec::Opus: return openOpusDecoder(path);
    case OggCodec::Flac: return openOggFlacDecoder(path);
    case OggCodec::None: break;
    }
    if (got >= 4 && std::memcmp(head, "OggS", 4) == 0) return nullptr;  // Ogg of another codec
    const bool wave = isWave(head, got);
    if (wave || isAiff(head, got)) {
        if (auto decoder = wave ? openWaveDecoder(path) : openSndfileDecoder(path)) return decoder;
        if (!hasMpegEnding(path)) return nullptr;
    }
    return openMp3Decoder(path);
}

bool songEngineTakes(const std::string& path) {
    // Every open reads the header only (the MP3 one its first few frames), so this is cheap.
    return openSongDecoder(path) != nullptr;
}

}  // namespace orlina::song_engine
