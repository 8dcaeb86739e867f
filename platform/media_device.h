// The command-string media device that plays songs: one function taking a command text.
#pragma once

#include <cstddef>
#include <string>

namespace orlina {

class MediaDevice {
public:
    virtual ~MediaDevice() = default;
    // Runs one command. Returns 0 on success, a nonzero error code otherwise. When reply is not
    // null, a zero-terminated answer of at most size bytes is written into it on success; on a
    // failure the buffer is left as it was. Safe to call from two threads at once.
    virtual int sendString(const std::string& command, char* reply, size_t size) = 0;
};

}  // namespace orlina
