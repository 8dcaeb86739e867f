/*
 * Carries out text commands on songs kept in a map by alias. sendString parses the text, looks up
 * or changes the map entry under aliasesMutex_, and calls the song only after that lock is
 * released, so a slow load or close does not block commands for other aliases. The map and each
 * running call share ownership, so a song another thread removes lives until the calls using it
 * return.
 */
#include "platform/mpv_media_device.h"

#include <cstring>

#include "platform/device_command.h"
#include "platform/mpv_song.h"

namespace orlina {

using device::Command;
using device::MpvSong;
using device::Verb;

MpvMediaDevice::MpvMediaDevice() = default;

MpvMediaDevice::~MpvMediaDevice() {
    std::map<std::string, std::shared_ptr<MpvSong>> songs;
    {
        std::lock_guard<std::mutex> lock(aliasesMutex_);
        // The swap empties the map under the lock, and the songs are then closed without holding
        // it.
        songs.swap(aliases_);
    }
    for (auto& [alias, song] : songs) song->close();
}

std::shared_ptr<MpvSong> MpvMediaDevice::find(const std::string& alias) {
    std::lock_guard<std::mutex> lock(aliasesMutex_);
    auto it = aliases_.find(alias);
    return it == aliases_.end() ? nullptr : it->second;
}

int MpvMediaDevice::sendString(const std::string& text, char* reply, size_t size) {
    Command command;
    if (int code = device::parseCommand(text, command)) return code;

    std::string answer;
    int code = device::DeviceOk;
    if (command.verb == Verb::Open) {
        // The alias is taken before the load, so that another thread asking about it meanwhile
        // hears "not ready" rather than that nothing is open.
        auto song = std::make_shared<MpvSong>();
        {
            std::lock_guard<std::mutex> lock(aliasesMutex_);
            if (!aliases_.emplace(command.alias, song).second) return device::ErrorAliasInUse;
        }
        code = song->open(command.path);
        if (code != device::DeviceOk) {
            std::lock_guard<std::mutex> lock(aliasesMutex_);
            auto it = aliases_.find(command.alias);
            // During the load another thread may have closed this alias and opened it again;
            // comparing pointers keeps that newer song in the map.
            if (it != aliases_.end() && it->second == song) aliases_.erase(it);
        }
    } else if (command.verb == Verb::Close) {
        std::shared_ptr<MpvSong> song;
        {
            std::lock_guard<std::mutex> lock(aliasesMutex_);
            auto it = aliases_.find(command.alias);
            if (it == aliases_.end()) return device::ErrorNoSuchAlias;
            song = it->second;
            // Removed before closing, so the alias can be opened again while this song is still
            // shutting down.
            aliases_.erase(it);
        }
        song->close();
    } else {
        auto song = find(command.alias);
        if (!song) return device::ErrorNoSuchAlias;
        switch (command.verb) {
            case Verb::Play: code = song->play(command.from, command.to); break;
            case Verb::Pause: code = song->pause(); break;
            case Verb::Stop: code = song->stop(); break;
            case Verb::Seek: code = song->seek(command.value); break;
            case Verb::SetVolume: code = song->setVolume(command.value); break;
            case Verb::SetSpeed: code = song->setSpeed(command.value); break;
            case Verb::Status:
                switch (command.item) {
                    case device::StatusItem::Mode: code = song->mode(answer); break;
                    case device::StatusItem::Length: code = song->length(answer); break;
                    case device::StatusItem::Position: code = song->position(answer); break;
                }
                break;
            default: code = device::ErrorUnknownCommand; break;
        }
    }
    if (code == device::DeviceOk && reply != nullptr && size > 0) {
        // One byte is kept for the terminator: with size 4, "12345" becomes "123" and the code is
        // still DeviceOk. Commands without an answer write an empty string; failures leave the
        // buffer untouched.
        size_t n = std::min(answer.size(), size - 1);
        std::memcpy(reply, answer.data(), n);
        reply[n] = '\0';
    }
    return code;
}

}  // namespace orlina
