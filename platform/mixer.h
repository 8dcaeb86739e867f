// The speakers' volume of the system, in the raw range 0..65535.
#pragma once

#include <cstdint>

namespace orlina {

class Mixer {
public:
    virtual ~Mixer() = default;
    // The current raw volume; 0 when it cannot be read. Never waits for a sound server.
    virtual uint32_t getVolume() = 0;
    // Returns 0 on success, a nonzero code otherwise. Never waits for a sound server.
    virtual int setVolume(uint32_t raw) = 0;
};

}  // namespace orlina
