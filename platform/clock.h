// Sleeping and reading the time.
#pragma once

#include <cstdint>

namespace orlina {

class Clock {
public:
    virtual ~Clock() = default;
    virtual void sleepMs(int64_t ms) = 0;
    virtual int64_t nowMs() = 0;  // monotonic
};

}  // namespace orlina
