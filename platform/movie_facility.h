// Numbered movies played inside a window.
#pragma once

#include <cstdint>
#include <string>

namespace orlina {

class MovieFacility {
public:
    virtual ~MovieFacility() = default;
    virtual int load(int movie, const std::string& path) = 0;  // nonzero on success
    virtual int64_t length(int movie) = 0;                       // frames
    virtual int64_t frameRate(int movie) = 0;                    // whole frames per second, 0 unknown
    virtual int width(int movie) = 0;
    virtual int height(int movie) = 0;
    virtual void play(int movie, uint64_t windowHandle) = 0;     // from the first frame
    virtual void pause(int movie) = 0;
    virtual void resume(int movie) = 0;
    virtual void stop(int movie) = 0;
    virtual void free(int movie) = 0;
    // -1 while paused; 0 stopped, at frame 0 or at the end; else the frame being played.
    virtual int64_t status(int movie) = 0;
    virtual void seek(int movie, int64_t frame) = 0;
    virtual void setAudio(int movie, int volume, int balance) = 0;  // volume 0..100
    virtual void resize(int movie, int x, int y, int width, int height) = 0;
    virtual bool exists(int movie) = 0;
    virtual void freeAll() = 0;
};

}  // namespace orlina
