// The command-string media device that plays songs: one function taking a command text, and an
// optional way to have the next song ready so that it follows the current one without a gap.
#pragma once

#include <cstddef>
#include <string>

namespace orlina {

class MediaDevice {
public:
    virtual ~MediaDevice() = default;
    // Mandatory. Runs one command (platform/device/device_command.h has the grammar, and
    // song_alias_device.h what each does). `setaudio ALIAS gain to N`, a song's ReplayGain, may
    // be refused by a device without it: the song then plays without gain. Returns 0 on success,
    // a nonzero error code otherwise. When reply is not null, a zero-terminated answer of at most
    // size bytes is written into it on success; on a failure the buffer is left as it was. Safe
    // to call from two threads at once.
    virtual int sendString(const std::string& command, char* reply, size_t size) = 0;

    // Optional; a device without it keeps the defaults, which prepare nothing.
    //
    // prepareNext names the file the caller will open under `alias` once the song open there has
    // played to its end (path as OPEN takes it; an empty path, or dropNext, forgets it). A device
    // that supports it may start that file's sound right after the song's last sound. Every
    // command still answers as if nothing were prepared: the song reports "stopped" at its end,
    // and the close and OPEN of the prepared file that follow succeed, the song then already
    // sounding. Any other command on the alias, or an OPEN of another file, brings back exactly
    // the state of a song that has played out, silent, before it runs. Returns true when the
    // file is prepared; the device forgets it when the alias is closed, when a section is played
    // and on dropNext.
    virtual bool prepareNext(const std::string& alias, const std::string& path) {
        (void)alias;
        (void)path;
        return false;
    }
    virtual void dropNext(const std::string& alias) { (void)alias; }

    // Optional. Whether a song of the device may be sounding now: one playing, seeking or being
    // opened, or one that moved on into its prepared file. False lets a caller with nothing else
    // to do wait for an event instead of polling the songs; a device that cannot tell says true.
    virtual bool sounding() { return true; }
};

}  // namespace orlina
