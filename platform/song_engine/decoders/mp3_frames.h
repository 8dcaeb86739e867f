// Finds where an MP3 stream starts and reads what its first frame tells. MP3 has no magic
// number, so a file is taken for MP3 only when several valid frames of the same kind follow each
// other from the first sync after an ID3v2 tag: noise, text or AAC (ADTS) under an .mp3 name
// does not pass.
#pragma once

#include <cstdint>
#include <optional>

namespace orlina::song_engine {

class SongFile;

struct Mp3Frame {
    unsigned version = 0;  // 1 MPEG-1, 2 MPEG-2, 25 MPEG-2.5
    unsigned layer = 0;    // 1 .. 3
    unsigned rate = 0;
    unsigned channels = 0;
    unsigned bytes = 0;             // the whole frame, header included
    unsigned samplesPerFrame = 0;
    bool crc = false;
};

// The frame whose 4 header bytes are `header`; nullopt for a reserved or free-format header.
std::optional<Mp3Frame> parseMp3Header(const uint8_t header[4]);

struct Mp3Start {
    int64_t offset = 0;  // the first frame's position in the file
    Mp3Frame first;
    // The frame count of an Info/Xing or VBRI frame at the start (the count of audio frames,
    // that frame itself not counted); -1 when there is none.
    int64_t infoFrames = -1;
    // The count of frames the file's size suggests at the mean size of its first frames.
    int64_t estimatedFrames = 0;
};

std::optional<Mp3Start> findMp3Start(const SongFile& file);

}  // namespace orlina::song_engine
