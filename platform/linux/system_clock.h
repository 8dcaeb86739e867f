// Sleeping and the monotonic clock of the standard library.
#pragma once

#include <chrono>
#include <thread>

#include "platform/clock.h"

namespace orlina {

class SystemClock : public Clock {
public:
    void sleepMs(int64_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    int64_t nowMs() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

}  // namespace orlina
