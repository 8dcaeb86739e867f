// Numbered sounds decoded fully into memory (FLAC files) and played through the sound server.
#pragma once

#include <cstdint>
#include <string>

namespace orlina {

enum class SoundUnit { Frames, Milliseconds };

class SoundFacility {
public:
    virtual ~SoundFacility() = default;
    // Decodes the whole file; a sound held under the number is replaced only on success.
    virtual bool load(int sound, const std::string& path) = 0;
    virtual void play(int sound) = 0;    // from the first frame
    virtual void pause(int sound) = 0;
    virtual void resume(int sound) = 0;  // from the current position
    virtual void stop(int sound) = 0;    // halts, position back to 0
    virtual void setVolume(int sound, int volume) = 0;  // 0..100, at once
    virtual int64_t length(int sound) = 0;               // sample frames, -1 without a sound
    virtual int64_t position(int sound, SoundUnit unit) = 0;  // -1 without a sound
    virtual void setPosition(int sound, int64_t value, SoundUnit unit) = 0;
    virtual bool exists(int sound) = 0;
    virtual void freeAll() = 0;
};

}  // namespace orlina
