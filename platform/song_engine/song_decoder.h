// One song file decoded to float samples: the small interface every decoder of the song engine
// sits behind, one decoder a file (mp3_decoder, wave_decoder, sndfile_decoder, vorbis_decoder,
// opus_decoder, ogg_flac_decoder). openSongDecoder (song_sniffer.h) picks the decoder by the
// file's content.
//
// Contract:
//   open     each decoder's own open function (declared in song_sniffer.h) reads the file's
//            header and returns null when the content is not its format or is unplayable; a
//            decoder that is returned has a valid format() and has its length.
//   read     mandatory. Fills `out` with up to `frames` interleaved frames, channels in the
//            WAVE order (front left, front right, centre, LFE, back left, back right, side left,
//            side right), samples in [-1, 1]. Returns the frames written: 0 at the end of the
//            sound, and also 0 after a decoding error that leaves nothing more to play (a
//            truncated or damaged file plays as far as it is valid). Never blocks on anything
//            but the file.
//   seek     mandatory. Moves exactly to the frame (0 .. frames()); the next read starts there.
//            false when the decoder cannot, the position then unchanged or at 0.
//   close    the destructor.
// One decoder is used by one thread at a time; it may be handed from thread to thread.
#pragma once

#include <cstdint>
#include <string>

namespace orlina::song_engine {

struct SongFormat {
    unsigned rate = 0;      // frames a second, 1 .. 768000
    unsigned channels = 0;  // 1 .. 8
    bool operator==(const SongFormat&) const = default;
};

class SongDecoder {
public:
    virtual ~SongDecoder() = default;
    virtual SongFormat format() const = 0;
    // Frames of sound the decoder will give from 0 to its end, as far as the file tells before
    // decoding it (an estimate for an MP3 without a frame count); >= 0.
    virtual int64_t frames() const = 0;
    // The song's length as the device reports it, in milliseconds. By default frames() at the
    // rate; an MP3 with an Info/Xing frame reports its frame count × samples per frame / rate.
    virtual int64_t lengthMs() const { return format().rate ? frames() * 1000 / format().rate : 0; }
    virtual long read(float* out, long frames) = 0;
    virtual bool seek(int64_t frame) = 0;
    // What the decoder is called in messages and traces: "mp3", "wave", "vorbis", ...
    virtual const char* name() const = 0;
};

}  // namespace orlina::song_engine
