// Where the sound of a RIFF, RF64 or BW64 WAVE file lies and how its samples are stored, read
// from the file's chunks. Only uncompressed data is described: integer PCM of 8 (unsigned), 16,
// 24 or 32 bits and IEEE float of 32 or 64 bits, plain or as WAVE_FORMAT_EXTENSIBLE. Every
// other format tag (ADPCM, u-law, A-law, MP3 in WAVE, ...) gives no layout, and libmpv plays it.
//
// The walk trusts no size: a chunk that runs past the end of the file ends the walk, a data
// chunk longer than the file is cut to what the file holds (a truncated song plays as far as it
// goes), and a data chunk whose size was never written (0 or 0xffffffff, or an RF64 file's ds64
// size 0, as a recorder that was stopped leaves it) runs to the end of the file.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/song_engine/decoders/song_file.h"

namespace orlina::song_engine {

struct WaveLayout {
    enum class Samples { Unsigned8, Signed16, Signed24, Signed32, Float32, Float64 };
    Samples samples = Samples::Signed16;
    unsigned rate = 0;        // 1 .. 768000
    unsigned channels = 0;    // 1 .. 8
    unsigned frameBytes = 0;  // the block alignment: channels × the bytes of one sample
    int64_t dataOffset = 0;   // where the first frame starts in the file
    int64_t frames = 0;       // whole frames between there and the end of the data; >= 1
};

// The layout of the file's sound; nothing when it is not a WAVE file, holds no playable
// uncompressed sound, or its chunks do not lead to one.
std::optional<WaveLayout> readWaveLayout(const SongFile& file);

}  // namespace orlina::song_engine
