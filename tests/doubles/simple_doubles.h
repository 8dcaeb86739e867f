// Doubles of the small platform facilities, and one bundle that installs all doubles at once.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/doubles/toolkit_double.h"

namespace orlina::testing {

// Records every command text and plays a small model of a song device: open succeeds for the
// paths in `songs` (path -> length in ms), status queries answer from the model.
class MediaDeviceDouble : public MediaDevice {
public:
    std::map<std::string, int64_t> songs;
    std::vector<std::string> commands;
    // When set, decides the answer instead of the model: return code, reply text.
    std::function<int(const std::string& command, std::string& reply)> override;

    struct Alias {
        std::string path;
        int64_t length = 0, position = 0, volume = 1000, speed = 1000;
        std::string mode = "stopped";
    };
    std::map<std::string, Alias> aliases;

    int sendString(const std::string& command, char* reply, size_t size) override;
    // "prepare ALIAS PATH" and "drop ALIAS", in order; every file is taken.
    std::vector<std::string> preparations;
    bool prepareNext(const std::string& alias, const std::string& path) override;
    void dropNext(const std::string& alias) override;
    // From the model: an alias whose mode is "playing".
    bool sounding() override;
    std::vector<std::string> takeCommands();
    // Lets the song under alias MP3_1 reach its end as the device would report it.
    void finishSong(const std::string& alias = "MP3_1");

private:
    std::mutex mutex_;
};

class SoundDouble : public SoundFacility {
public:
    struct Sound {
        std::string path;
        int64_t length = 0, position = 0;
        int volume = 100;
        bool playing = false, paused = false;
        int64_t rate = 44100;
    };
    std::map<std::string, int64_t> decodable;  // path -> length in frames
    std::map<std::string, int64_t> rates;      // path -> sample rate, when not 44,100 Hz
    std::map<int, Sound> sounds;
    std::vector<std::string> calls;

    bool load(int sound, const std::string& path) override;
    void play(int sound) override;
    void pause(int sound) override;
    void resume(int sound) override;
    void stop(int sound) override;
    void setVolume(int sound, int volume) override;
    void setGain(int sound, int hundredthsDb) override;
    int64_t length(int sound) override;
    int64_t sampleRate(int sound) override;
    int64_t position(int sound, SoundUnit unit) override;
    void setPosition(int sound, int64_t value, SoundUnit unit) override;
    bool exists(int sound) override;
    void freeAll() override;
};

class MovieDouble : public MovieFacility {
public:
    struct Movie {
        std::string path;
        int64_t frames = 125, rate = 25, status = 0;
        int width = 640, height = 360, volume = 100;
        uint64_t window = 0;
    };
    std::map<std::string, Movie> loadable;
    std::map<int, Movie> movies;
    std::vector<std::string> calls;

    int load(int movie, const std::string& path) override;
    int64_t length(int movie) override;
    int64_t frameRate(int movie) override;
    int width(int movie) override;
    int height(int movie) override;
    void play(int movie, uint64_t windowHandle) override;
    void pause(int movie) override;
    void resume(int movie) override;
    void stop(int movie) override;
    void free(int movie) override;
    int64_t status(int movie) override;
    void seek(int movie, int64_t frame) override;
    void setAudio(int movie, int volume, int balance) override;
    void resize(int movie, int x, int y, int width, int height) override;
    bool exists(int movie) override;
    void freeAll() override;
};

class MixerDouble : public Mixer {
public:
    uint32_t raw = 0;
    bool broken = false;
    std::vector<uint32_t> writes;
    uint32_t getVolume() override { return broken ? 0 : raw; }
    int setVolume(uint32_t value) override;
};

class KeyStateDouble : public KeyState {
public:
    std::set<int> held;              // down until released by the test
    std::multiset<int> pressedOnce;  // each press reported once, counted by unclaimedPresses
    bool pressed(int virtualKey) override;
    int unclaimedPresses(int virtualKey) override;
    // A key held, or a press not yet asked for.
    bool needsPolling() override { return !held.empty() || !pressedOnce.empty(); }
};

class InstanceLockDouble : public InstanceLock {
public:
    bool existing = false;
    std::vector<std::string> broadcasts;
    std::string name;
    bool unavailable = false;
    Claim create(const std::string& n) override {
        name = n;
        if (unavailable) return Claim::Unavailable;
        return existing ? Claim::HeldByOther : Claim::Ours;
    }
    bool handedOver = true;
    bool broadcast(const std::string& message) override {
        broadcasts.push_back(message);
        return handedOver;
    }
    void serve(MessageHandler) override {}
};

class ShellFoldersDouble : public ShellFolders {
public:
    std::string path;
    std::string folderPath(int) override { return path; }
};

// Time passes only through sleeps, so logic tests run at full speed.
class ClockDouble : public Clock {
public:
    int64_t now = 0;
    std::vector<int64_t> sleeps;
    void sleepMs(int64_t ms) override {
        sleeps.push_back(ms);
        now += ms;
    }
    int64_t nowMs() override { return now; }
};

// Tags by file name (the path's last part), answered when the test lets them be: counts the asks.
class TagReaderDouble : public TagReader {
public:
    std::map<std::string, SongTags> files;
    std::map<std::string, int> asks;
    std::vector<std::string> pending;  // asked, not yet answered
    bool answerAtOnce = true;

    void ask(const std::string& path) override {
        ++asks[path];
        pending.push_back(path);
    }
    bool take(std::string& path, SongTags& tags) override {
        if (!answerAtOnce || pending.empty()) return false;
        path = pending.front();
        pending.erase(pending.begin());
        auto it = files.find(path.substr(path.rfind('/') + 1));
        tags = it == files.end() ? SongTags{} : it->second;
        return true;
    }
};

// Keeps every notification, in order.
class DesktopNotifierDouble : public DesktopNotifier {
public:
    std::vector<SongNotice> notices;
    void notify(const SongNotice& notice) override { notices.push_back(notice); }
};

// All doubles, installed as the platform for the lifetime of the bundle.
struct TestPlatform {
    ToolkitDouble toolkit;
    MediaDeviceDouble device;
    SoundDouble sound;
    MovieDouble movie;
    MixerDouble mixer;
    KeyStateDouble keys;
    InstanceLockDouble instance;
    ShellFoldersDouble shell;
    ClockDouble clock;

    TestPlatform();
    ~TestPlatform();
};

}  // namespace orlina::testing
