// One mpv player of the movie facility, and the few steps the facility takes with it, each
// finished before it returns.
#pragma once

#include <mpv/client.h>

#include <cstdint>
#include <memory>
#include <string>

namespace orlina::mpvplayer {

struct PlayerCloser {
    bool drawsInWindow = false;
    void operator()(mpv_handle* h) const;
};
using Player = std::unique_ptr<mpv_handle, PlayerCloser>;

// Window 0 makes a probe, which reads the file without picture or sound; otherwise the player
// draws into the X11 window with that id and sounds through PulseAudio (else silently, in time).
// Every player starts paused and keeps the last picture at the end of the file.
Player createPlayer(uint64_t window, bool mpegProgramStream);
// Loads the file and waits until its first picture is ready.
bool openFile(mpv_handle* h, const std::string& path);
// Waits until the picture at that time is ready; a playing player goes on from there.
bool seekExact(mpv_handle* h, double seconds);
// Events nobody waits for would pile up in the handle's queue.
void drainEvents(mpv_handle* h);

void setPause(mpv_handle* h, bool on);
bool getDouble(mpv_handle* h, const char* name, double& out);
bool getInt(mpv_handle* h, const char* name, int64_t& out);
bool getFlag(mpv_handle* h, const char* name);
std::string getString(mpv_handle* h, const char* name);

}  // namespace orlina::mpvplayer
