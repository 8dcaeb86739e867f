// The movie facility on libmpv: each numbered movie is one mpv player drawing into an X11 window.
#pragma once

#include <map>
#include <memory>

#include "platform/movie_facility.h"

namespace orlina {

class MpvMovieFacility : public MovieFacility {
public:
    MpvMovieFacility();
    ~MpvMovieFacility() override;
    MpvMovieFacility(const MpvMovieFacility&) = delete;
    MpvMovieFacility& operator=(const MpvMovieFacility&) = delete;

    // A movie that cannot be loaded leaves the one held under the number playing.
    int load(int movie, const std::string& path) override;
    int64_t length(int movie) override;
    int64_t frameRate(int movie) override;
    int width(int movie) override;
    int height(int movie) override;
    // windowHandle is the X11 window id; mpv draws into a child window that follows its size.
    void play(int movie, uint64_t windowHandle) override;
    void pause(int movie) override;
    void resume(int movie) override;
    void stop(int movie) override;
    void free(int movie) override;
    int64_t status(int movie) override;
    void seek(int movie, int64_t frame) override;
    // Only the centre balance is supported; the player never asks for another.
    void setAudio(int movie, int volume, int balance) override;
    // A rectangle covering the window (give or take a pixel) is the picture's own place, so the
    // idle pass's call costs nothing; a smaller one becomes margins around the picture. In the
    // player's own pixels, like the toolkit's (display_scale.h).
    void resize(int movie, int x, int y, int width, int height) override;
    bool exists(int movie) override;
    void freeAll() override;

    struct Movie;

private:
    Movie* find(int movie);
    std::map<int, std::unique_ptr<Movie>> movies_;
};

}  // namespace orlina
