// The player's song device: each opened file goes to the song engine when one of its decoders
// takes it, and to the libmpv device otherwise (WMA, compressed WAVE, AAC, anything the engine
// refuses), so every file that libmpv plays still plays. Every later command on the alias goes to
// the device that opened it; both answer the commands alike.
//
// A file is prepared to follow (prepareNext) only on the device that plays the song, and only
// when that device would also open the file; the OPEN of a prepared file goes back to the device
// that prepared it, and any other OPEN ends what another device still has prepared.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "platform/media_device.h"

namespace orlina {

class RoutingMediaDevice : public MediaDevice {
public:
    // engineTakes tells whether the engine's decoders take a file (by its content).
    RoutingMediaDevice(MediaDevice& engine, MediaDevice& fallback, std::function<bool(const std::string&)> engineTakes);
    int sendString(const std::string& command, char* reply, size_t size) override;
    bool prepareNext(const std::string& alias, const std::string& path) override;
    void dropNext(const std::string& alias) override;
    bool sounding() override { return engine_.sounding() || fallback_.sounding(); }

private:
    struct Prepared {
        MediaDevice* device;
        std::string path;
    };
    int open(const std::string& text, const std::string& alias, const std::string& path);
    MediaDevice* deviceOf(const std::string& alias);

    MediaDevice& engine_;
    MediaDevice& fallback_;
    std::function<bool(const std::string&)> engineTakes_;
    std::mutex mutex_;
    std::map<std::string, MediaDevice*> routes_;   // open aliases, by their lower-case name
    std::map<std::string, Prepared> prepared_;     // files prepared to follow, by alias
};

}  // namespace orlina
