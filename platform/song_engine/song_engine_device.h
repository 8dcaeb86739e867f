// The song device of the song engine: songs decoded by the engine's own decoders and played
// through PulseAudio, one stream per playing song, all on one connection to the server.
// platform/device/song_alias_device.h says what each command does. A file no decoder of the
// engine takes fails to open with ErrorCannotOpen, for the router to hand to the libmpv device.
#pragma once

#include <memory>

#include "platform/device/song_alias_device.h"
#include "platform/pulse/pulse_connection.h"
#include "platform/song_engine/engine_song.h"

namespace orlina {

class SongEngineDevice : public MediaDevice {
public:
    // On a connection of its own, or on the player's shared one (which must outlive it, its
    // thread stopped before the device goes).
    SongEngineDevice();
    // soundOver, when given, is called on a song's decoding thread once a song or section has
    // been heard to its end: the loop that polls the songs' modes may be woken by it.
    explicit SongEngineDevice(PulseConnection& shared, std::function<void()> soundOver = {});
    ~SongEngineDevice() override;
    int sendString(const std::string& command, char* reply, size_t size) override {
        return songs_.sendString(command, reply, size);
    }
    bool prepareNext(const std::string& alias, const std::string& path) override {
        return songs_.prepareNext(alias, path);
    }
    void dropNext(const std::string& alias) override { songs_.dropNext(alias); }
    bool sounding() override { return songs_.sounding(); }

private:
    std::unique_ptr<PulseConnection> owned_;  // first: the songs' streams go before it
    PulseConnection& connection_;
    const std::function<void()> soundOver_;  // before the songs, which call it
    SongAliasDevice<song_engine::EngineSong> songs_;
};

}  // namespace orlina
