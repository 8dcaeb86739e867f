// The part of a song device both engines share: command texts in, one song object per open
// alias, so that two aliases (a cross-fade) sound at once. Return codes are the DeviceError values
// of device_command.h.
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
//             "gain to G": the song's ReplayGain, G hundredths of a dB (-6000..6000, 0 none), a
//             factor on the song's sound before the volume, kept until the alias is closed.
//             Given before play it is there from the first sound. During play it reaches the
//             sound without a break: at once on libmpv, after the sound already buffered (up to
//             about a second) on the song engine.
//   set speed 1000 is normal, the pitch is kept; 0 plays at the slowest speed the engine allows.
//   status    mode: "playing", "paused", "stopped" (also once a song or section has played out,
//             never before its last sound), "not ready" while opening, "seeking" while moving;
//             length and position in milliseconds.
//   close     ends the alias.
// Without a sound server songs still open and keep their timing, silently; one warning goes to
// standard error (silentSongsWarning).
//
// A prepared next file (prepareNext) is handed to the alias's own song, so that its sound follows
// the song's without a gap. When the alias is closed after the song has moved on to it, the song
// object is kept, still sounding; an OPEN of that file under that alias takes it over, and any
// other command on the alias, any other OPEN, or dropNext for the alias ends it first.
//
// Song is the engine's song type. It provides, each answering with a device code:
//   int open(path); play(optional from, optional to); pause(); stop(); seek(ms);
//   setVolume(v); setGain(hundredths of a dB); setSpeed(s); mode(text&); length(text&); position(text&); void close();
//   bool prepareNext(path); void dropNext(); std::string movedOnTo(); int adoptNext();
//   static std::string absolute(path)   the form prepared files are known by.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/device_command.h"
#include "platform/media_device.h"

namespace orlina {

namespace device {
// Says once per process, whichever engine finds it first, that songs play without sound.
void silentSongsWarning();
}  // namespace device

template <class Song>
class SongAliasDevice : public MediaDevice {
public:
    using SongFactory = std::function<std::shared_ptr<Song>()>;
    explicit SongAliasDevice(SongFactory make = [] { return std::make_shared<Song>(); }) : make_(std::move(make)) {}
    ~SongAliasDevice() override {
        std::map<std::string, std::shared_ptr<Song>> songs;
        std::optional<Carried> carried;
        {
            std::lock_guard<std::mutex> lock(aliasesMutex_);
            songs.swap(aliases_);
            carried.swap(carried_);
        }
        for (auto& entry : songs) entry.second->close();
        if (carried) carried->song->close();
    }

    int sendString(const std::string& text, char* reply, size_t size) override {
        device::Command command;
        if (int code = device::parseCommand(text, command)) return code;
        std::string answer;
        int code = run(command, answer);
        if (code == device::DeviceOk && reply != nullptr && size > 0) {
            size_t n = std::min(answer.size(), size - 1);
            std::memcpy(reply, answer.data(), n);
            reply[n] = '\0';
        }
        return code;
    }

    bool prepareNext(const std::string& alias, const std::string& path) override {
        auto song = find(aliasKey(alias));
        return song && song->prepareNext(path);
    }

    void dropNext(const std::string& alias) override {
        const std::string key = aliasKey(alias);
        if (auto song = find(key)) song->dropNext();
        std::shared_ptr<Song> ending;
        {
            std::lock_guard<std::mutex> lock(aliasesMutex_);
            if (carried_ && carried_->alias == key) {
                ending = carried_->song;
                carried_.reset();
            }
        }
        if (ending) ending->close();
    }

    bool sounding() override {
        std::vector<std::shared_ptr<Song>> songs;
        {
            std::lock_guard<std::mutex> lock(aliasesMutex_);
            if (carried_) return true;  // playing its prepared file until that is opened
            for (auto& entry : aliases_) songs.push_back(entry.second);
        }
        for (auto& song : songs) {
            std::string mode;
            if (song->mode(mode) == device::DeviceOk && mode != "stopped" && mode != "paused") return true;
        }
        return false;
    }

    // Whether an alias is open here (opening included).
    bool holds(const std::string& alias) {
        std::lock_guard<std::mutex> lock(aliasesMutex_);
        return aliases_.count(aliasKey(alias)) > 0;
    }

private:
    // 60 dB either way: more than any analysed song needs, and no more than a float carries.
    static constexpr int64_t MaxGain = 6000;

    // A closed alias whose song had moved on to the prepared file.
    struct Carried {
        std::string alias;
        std::string file;
        std::shared_ptr<Song> song;
    };

    // Aliases match in any letter case, as the commands' parser keeps them.
    static std::string aliasKey(std::string alias) {
        for (char& c : alias) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return alias;
    }

    std::shared_ptr<Song> find(const std::string& alias) {
        std::lock_guard<std::mutex> lock(aliasesMutex_);
        auto it = aliases_.find(alias);
        return it == aliases_.end() ? nullptr : it->second;
    }

    // The carried song when the command opens its file under its alias; ended otherwise (when
    // the command concerns its alias or opens a file) and null.
    std::shared_ptr<Song> takeCarried(const device::Command& command) {
        std::shared_ptr<Song> ending;
        {
            std::lock_guard<std::mutex> lock(aliasesMutex_);
            if (!carried_) return nullptr;
            if (command.verb == device::Verb::Open && command.alias == carried_->alias &&
                Song::absolute(command.path) == carried_->file) {
                auto song = carried_->song;
                carried_.reset();
                return song;
            }
            if (command.verb != device::Verb::Open && command.alias != carried_->alias) return nullptr;
            ending = carried_->song;
            carried_.reset();
        }
        ending->close();
        return nullptr;
    }

    int run(const device::Command& command, std::string& answer) {
        using device::Verb;
        auto carried = takeCarried(command);
        if (command.verb == Verb::Open) return open(command, carried);
        if (command.verb == Verb::Close) return close(command.alias);
        auto song = find(command.alias);
        if (!song) return device::ErrorNoSuchAlias;
        switch (command.verb) {
            case Verb::Play: return song->play(command.from, command.to);
            case Verb::Pause: return song->pause();
            case Verb::Stop: return song->stop();
            case Verb::Seek: return song->seek(command.value);
            case Verb::SetVolume: return song->setVolume(command.value);
            case Verb::SetGain:
                if (command.value < -MaxGain || command.value > MaxGain) return device::ErrorOutOfRange;
                return song->setGain(command.value);
            case Verb::SetSpeed: return song->setSpeed(command.value);
            case Verb::Status:
                switch (command.item) {
                    case device::StatusItem::Mode: return song->mode(answer);
                    case device::StatusItem::Length: return song->length(answer);
                    case device::StatusItem::Position: return song->position(answer);
                }
                break;
            default: break;
        }
        return device::ErrorUnknownCommand;
    }

    int open(const device::Command& command, const std::shared_ptr<Song>& carried) {
        // The alias is taken before the load, so that another thread asking about it meanwhile
        // hears "not ready" rather than that nothing is open.
        auto song = carried ? carried : make_();
        {
            std::lock_guard<std::mutex> lock(aliasesMutex_);
            if (!aliases_.emplace(command.alias, song).second) {
                if (carried) carried->close();
                return device::ErrorAliasInUse;
            }
        }
        int code = carried ? song->adoptNext() : song->open(command.path);
        if (code != device::DeviceOk) {
            std::lock_guard<std::mutex> lock(aliasesMutex_);
            auto it = aliases_.find(command.alias);
            if (it != aliases_.end() && it->second == song) aliases_.erase(it);
        }
        return code;
    }

    int close(const std::string& alias) {
        std::shared_ptr<Song> song;
        {
            std::lock_guard<std::mutex> lock(aliasesMutex_);
            auto it = aliases_.find(alias);
            if (it == aliases_.end()) return device::ErrorNoSuchAlias;
            song = it->second;
            aliases_.erase(it);
        }
        // A song that moved on to the prepared file keeps sounding for the OPEN that follows.
        std::string next = song->movedOnTo();
        if (next.empty()) {
            song->close();
            return device::DeviceOk;
        }
        std::shared_ptr<Song> ending;
        {
            std::lock_guard<std::mutex> lock(aliasesMutex_);
            if (carried_) ending = carried_->song;
            carried_ = Carried{alias, next, song};
        }
        if (ending) ending->close();
        return device::DeviceOk;
    }

    SongFactory make_;
    std::mutex aliasesMutex_;
    std::map<std::string, std::shared_ptr<Song>> aliases_;
    std::optional<Carried> carried_;  // under aliasesMutex_
};

}  // namespace orlina
