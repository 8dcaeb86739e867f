#include "platform/mpv/mpv_media_device.h"

#include <cctype>
#include <cstring>

#include "platform/device/device_command.h"
#include "platform/mpv/mpv_song.h"

namespace orlina {

using device::Command;
using device::MpvSong;
using device::Verb;

MpvMediaDevice::MpvMediaDevice() = default;

MpvMediaDevice::~MpvMediaDevice() {
    std::map<std::string, std::shared_ptr<MpvSong>> songs;
    {
        std::lock_guard<std::mutex> lock(aliasesMutex_);
        // Emptied under the lock and closed after it, so closing the songs does not hold the
        // mutex.
        songs.swap(aliases_);
    }
    for (auto& [alias, song] : songs) song->close();
    // The carried song has left the map, so the loop above does not reach it.
    if (carried_) carried_->song->close();
}

// Hands back the carried song only to an open of the same alias and file. Say "s" was closed while
// /m/b.flac already sounds: opening that file as "s" returns the song, "status t mode" leaves it
// sounding, and any other open, or another command on "s", closes it.
std::shared_ptr<MpvSong> MpvMediaDevice::takeCarried(const Command& command) {
    std::shared_ptr<MpvSong> ending;
    {
        std::lock_guard<std::mutex> lock(aliasesMutex_);
        if (!carried_) return nullptr;
        if (command.verb == Verb::Open && command.alias == carried_->alias &&
            MpvSong::absolute(command.path) == carried_->file) {
            auto song = carried_->song;
            carried_.reset();
            return song;
        }
        if (command.verb != Verb::Open && command.alias != carried_->alias) return nullptr;
        ending = carried_->song;
        // Cleared under the same lock that read it, so two threads can never both take the song.
        carried_.reset();
    }
    ending->close();
    return nullptr;
}

namespace {

// Aliases match in any letter case, as the commands' parser keeps them.
std::string aliasKey(std::string alias) {
    // std::tolower is undefined for negative values, which bytes above 127 have where char is
    // signed.
    for (char& c : alias) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return alias;
}

}  // namespace

bool MpvMediaDevice::prepareNext(const std::string& alias, const std::string& path) {
    auto song = find(aliasKey(alias));
    return song && song->prepareNext(path);
}

void MpvMediaDevice::dropNext(const std::string& alias) {
    if (auto song = find(aliasKey(alias))) song->dropNext();
}

// Expects the alias in lower case. The pointer is copied under the lock, so the song outlives a
// close on another thread for as long as the caller uses it.
std::shared_ptr<MpvSong> MpvMediaDevice::find(const std::string& alias) {
    std::lock_guard<std::mutex> lock(aliasesMutex_);
    auto it = aliases_.find(alias);
    return it == aliases_.end() ? nullptr : it->second;
}

int MpvMediaDevice::sendString(const std::string& text, char* reply, size_t size) {
    Command command;
    // A text that does not parse leaves before takeCarried, so it does not disturb a carried song.
    if (int code = device::parseCommand(text, command)) return code;

    std::string answer;
    int code = device::DeviceOk;
    auto carried = takeCarried(command);
    if (command.verb == Verb::Open) {
        // The alias is taken before the load, so that another thread asking about it meanwhile
        // hears "not ready" rather than that nothing is open.
        auto song = carried ? carried : std::make_shared<MpvSong>();
        {
            std::lock_guard<std::mutex> lock(aliasesMutex_);
            if (!aliases_.emplace(command.alias, song).second) {
                // takeCarried has already given this song up and no alias holds it, so it must be
                // closed here.
                if (carried) carried->close();
                return device::ErrorAliasInUse;
            }
        }
        // A carried song already has the file playing and only takes it over; a new one loads it.
        code = carried ? song->adoptNext() : song->open(command.path);
        if (code != device::DeviceOk) {
            std::lock_guard<std::mutex> lock(aliasesMutex_);
            auto it = aliases_.find(command.alias);
            // During the load another thread may have closed the alias and opened a different song
            // under it; only our own entry is removed.
            if (it != aliases_.end() && it->second == song) aliases_.erase(it);
        }
    } else if (command.verb == Verb::Close) {
        std::shared_ptr<MpvSong> song;
        {
            std::lock_guard<std::mutex> lock(aliasesMutex_);
            auto it = aliases_.find(command.alias);
            if (it == aliases_.end()) return device::ErrorNoSuchAlias;
            song = it->second;
            // Erased before the song is closed: of two closes at once, one gets the song and the
            // other hears that the alias is not open.
            aliases_.erase(it);
        }
        // A player that moved on to the prepared file keeps sounding for the OPEN that follows.
        std::string next = song->movedOnTo();
        if (!next.empty()) {
            std::shared_ptr<MpvSong> ending;
            {
                std::lock_guard<std::mutex> lock(aliasesMutex_);
                // There is room for one carried song. An earlier one, left by another alias, is
                // replaced and then closed outside the lock.
                if (carried_) ending = carried_->song;
                carried_ = Carried{command.alias, next, song};
            }
            if (ending) ending->close();
        } else {
            song->close();
        }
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
        // Leaves room for the final zero: with size 4 the answer "12345" is cut to "123". Commands
        // other than status have no answer and write an empty string.
        size_t n = std::min(answer.size(), size - 1);
        std::memcpy(reply, answer.data(), n);
        reply[n] = '\0';
    }
    return code;
}

}  // namespace orlina
