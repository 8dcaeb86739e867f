// The song device on Linux: command texts in, libmpv players out, one player per open alias,
// so that two aliases (a cross-fade) sound at the same time. Return codes are the DeviceError
// values of platform/device/device_command.h.
//
// What the commands do:
//   open      loads the file and returns once it is halted at 0; a file that cannot be played
//             fails and leaves no alias. Mode afterwards: "stopped".
//   play      continues where the song stands; "from X" starts at X; "to Y" stops exactly at Y.
//             A plain play after a section runs on to the end of the song.
//   pause     "paused"; a later play continues.
//   stop      halts where the song stands: "stopped".
//   seek      moves exactly to X and halts ("stopped"); X below 0 or past the length is refused.
//   setaudio  volume 0..1000 on a perceptual scale (370 is 0.37 cubed of full amplitude).
//   set speed 1000 is normal, the pitch is kept; 0 plays at the slowest speed the engine allows.
//   status    mode: "playing", "paused", "stopped" (also once a song or section has played out,
//             never before its last sound), "not ready" while opening, "seeking" while moving;
//             length and position in milliseconds.
//   close     ends the alias.
// Without a sound server songs still open and keep their timing, silently; one warning goes to
// standard error.
//
// A prepared next file (prepareNext) is queued on the alias's own player, so that its sound
// follows the song's without a gap. When the alias is closed after the player has moved on to
// it, the player is kept, still sounding; an OPEN of that file under that alias takes it over,
// and any other command on the alias, or any other OPEN, ends it first.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/media_device.h"

namespace orlina {

namespace device {
class MpvSong;
struct Command;
}

class MpvMediaDevice : public MediaDevice {
public:
    MpvMediaDevice();
    ~MpvMediaDevice() override;
    int sendString(const std::string& command, char* reply, size_t size) override;
    bool prepareNext(const std::string& alias, const std::string& path) override;
    void dropNext(const std::string& alias) override;

private:
    // A closed alias whose player had moved on to the prepared file.
    struct Carried {
        std::string alias;
        std::string file;
        std::shared_ptr<device::MpvSong> song;
    };

    std::shared_ptr<device::MpvSong> find(const std::string& alias);
    // The carried player when the command opens its file under its alias; ended otherwise
    // (when the command concerns its alias or opens a file) and null.
    std::shared_ptr<device::MpvSong> takeCarried(const device::Command& command);

    std::mutex aliasesMutex_;
    std::map<std::string, std::shared_ptr<device::MpvSong>> aliases_;
    std::optional<Carried> carried_;  // under aliasesMutex_
};

}  // namespace orlina
