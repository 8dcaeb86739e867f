#include "platform/mpv/mpv_song.h"

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

#include <mpv/client.h>

#include "platform/device/device_command.h"
#include "platform/device/song_alias_device.h"
#include "platform/mpv/mpv_audio_device.h"

namespace orlina::device {

namespace {

constexpr int LoadTimeoutMs = 10000;
constexpr int SeekTimeoutMs = 5000;

// Times go to libmpv as text; built from integers so that no locale can turn the point into a comma.
std::string seconds(int64_t ms) {
    std::string frac = std::to_string(ms % 1000);
    return std::to_string(ms / 1000) + "." + std::string(3 - frac.size(), '0') + frac;
}

// An absolute path can never be taken for a URL, a protocol ("av://", "memory://") or "-" for
// standard input, whatever its name holds.
std::string absolutePath(const std::string& path) {
    if (path[0] == '/') return path;
    std::error_code error;
    auto absolute = std::filesystem::absolute(std::filesystem::path(path), error);
    return error ? std::string() : absolute.native();
}

bool isRegularFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// libmpv refuses to start unless numbers use the C locale, and a file dialog may have set the
// user's locale for the whole process.
void useCNumericLocale() {
    static std::mutex localeMutex;
    std::lock_guard<std::mutex> lock(localeMutex);
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    if (current == nullptr || std::strcmp(current, "C") != 0) std::setlocale(LC_NUMERIC, "C");
}

// Songs still open and keep their timing without a sound server; say so once, not per song.
void warnIfSilent(mpv_handle* handle) {
    char* output = mpv_get_property_string(handle, "current-ao");
    bool silent = output != nullptr && std::strcmp(output, "null") == 0;
    mpv_free(output);
    if (silent) silentSongsWarning();
}

const char* const Options[][2] = {
    {"ao", "pulse,null"},
    {"vid", "no"},
    {"audio-display", "no"},
    {"keep-open", "yes"},
    {"idle", "yes"},
    {"pause", "yes"},
    {"input-default-bindings", "no"},
    {"config", "no"},
    // The player chooses each song's gain itself (its fallbacks and precedence are not mpv's)
    // and hands it over as mpv's fallback gain, which mpv applies exactly while its own
    // reading of the file's ReplayGain tags is off.
    {"replaygain", "no"},
    {"replaygain-fallback", "0"},
    // None of mpv's own scripts: no URLs to resolve, no on-screen parts, no profiles.
    {"load-scripts", "no"},
    {"ytdl", "no"},
    {"osc", "no"},
    {"load-stats-overlay", "no"},
    {"load-osd-console", "no"},
    {"load-auto-profiles", "no"},
    {"resume-playback", "no"},
    {"sub-auto", "no"},
    {"hwdec", "no"},
    {"terminal", "no"},
    {"audio-client-name", "orlina"},
    // A prepared next file is opened while the song still plays, and its sound follows the
    // song's last one on the same audio output whenever both have one format (gapless-audio
    // stays at its default, which reopens the output only when the format changes).
    {"prefetch-playlist", "yes"},
};

}  // namespace

MpvSong::~MpvSong() { close(); }

int MpvSong::usable() const {
    switch (phase_) {
        case Phase::Ready: return DeviceOk;
        case Phase::Closed: return ErrorNoSuchAlias;
        default: return ErrorNotReady;
    }
}

int MpvSong::fail(int code) {
    {
        std::lock_guard<std::mutex> state(stateMutex_);
        phase_ = Phase::Closed;
    }
    shutDown();
    return code;
}

int MpvSong::open(const std::string& path) {
    std::lock_guard<std::mutex> command(commandMutex_);
    {
        std::lock_guard<std::mutex> state(stateMutex_);
        if (phase_ != Phase::Opening || handle_ != nullptr) return ErrorAliasInUse;
    }
    std::string file = absolute(path);
    // Directories would load as playlists and pipes would block: only plain files are songs.
    if (file.empty() || !isRegularFile(file)) return fail(ErrorCannotOpen);

    useCNumericLocale();
    mpv_handle* handle = mpv_create();
    if (handle == nullptr) return fail(ErrorDevice);
    for (const auto& option : Options) mpv_set_option_string(handle, option[0], option[1]);
    mpv_set_option_string(handle, "audio-device", mpvAudioDevice().c_str());
    if (mpv_initialize(handle) < 0) {
        mpv_terminate_destroy(handle);
        return fail(ErrorDevice);
    }
    {
        std::lock_guard<std::mutex> state(stateMutex_);
        handle_ = handle;
    }
    events_ = std::thread(&MpvSong::eventLoop, this);

    const char* load[] = {"loadfile", file.c_str(), "replace", nullptr};
    if (mpv_command(handle_, load) < 0) return fail(ErrorCannotOpen);
    // Loaded means paused at 0 with the first sound decoded: the next play starts at once.
    if (!waitForEvent([this] { return (loaded_ > 0 && restarts_ > 0) || ended_ > 0 || quit_; },
                      LoadTimeoutMs)) {
        return fail(ErrorCannotOpen);
    }
    bool ended;
    {
        std::lock_guard<std::mutex> events(eventMutex_);
        ended = ended_ > 0 || quit_;
    }
    if (ended) return fail(ErrorCannotOpen);
    // A file that loads but has no sound (a picture, a broken stream) is no song.
    char* audio = mpv_get_property_string(handle_, "current-tracks/audio/id");
    bool hasAudio = audio != nullptr;
    mpv_free(audio);
    if (!hasAudio) return fail(ErrorCannotOpen);

    warnIfSilent(handle_);
    std::lock_guard<std::mutex> state(stateMutex_);
    phase_ = Phase::Ready;
    intent_ = Intent::Stopped;
    // Some formats (WMA) read a few ms past 0 before the first sound: opened means halted at 0.
    heldMs_ = 0;
    file_ = file;
    ownLengthMs_ = lengthMs();
    return DeviceOk;
}

std::string MpvSong::absolute(const std::string& path) { return path.empty() ? std::string() : absolutePath(path); }

int MpvSong::play(std::optional<int64_t> fromMs, std::optional<int64_t> toMs) {
    std::lock_guard<std::mutex> command(commandMutex_);
    {
        std::lock_guard<std::mutex> state(stateMutex_);
        if (int code = usable()) return code;
    }
    if (movedOn()) {
        if (int code = undoMoveOn()) return code;
    }
    // The end point is mpv's for every file: reaching it would move on to a prepared one.
    if (toMs) forgetNext();
    if (playedOut_ && !fromMs) {
        std::lock_guard<std::mutex> state(stateMutex_);
        intent_ = Intent::Playing;
        return DeviceOk;
    }
    playedOut_ = false;
    int64_t length = lengthMs();
    auto outside = [length](std::optional<int64_t> ms) { return ms && (*ms < 0 || *ms > length); };
    if (outside(fromMs) || outside(toMs) || (fromMs && toMs && *toMs < *fromMs)) return ErrorOutOfRange;

    std::optional<int64_t> start = fromMs;
    if (!start && sectionEnd_ && flag("eof-reached")) {
        // Halted at a section's end, mpv takes itself to be at the end of the file and would
        // halt again at once: start afresh where the section stopped.
        std::lock_guard<std::mutex> state(stateMutex_);
        start = heldMs_ ? *heldMs_ : livePositionMs();
    }
    if (start) {
        // The old end point would stop the seek short of a start beyond it.
        if (int code = setEnd(std::nullopt)) return code;
        if (int code = seekExact(*start)) return code;
    }
    std::lock_guard<std::mutex> state(stateMutex_);
    // A plain play runs on to the end of the song, past any earlier section's end.
    if (int code = setEnd(toMs)) return code;
    if (int code = setFlag("pause", false)) return code;
    intent_ = Intent::Playing;
    heldMs_.reset();
    return DeviceOk;
}

int MpvSong::pause() {
    std::lock_guard<std::mutex> command(commandMutex_);
    if (int code = settleBeforeCommand()) return code;
    std::lock_guard<std::mutex> state(stateMutex_);
    if (int code = setFlag("pause", true)) return code;
    hold();
    intent_ = Intent::Paused;
    return DeviceOk;
}

int MpvSong::stop() {
    std::lock_guard<std::mutex> command(commandMutex_);
    if (int code = settleBeforeCommand()) return code;
    std::lock_guard<std::mutex> state(stateMutex_);
    if (int code = setFlag("pause", true)) return code;
    hold();
    intent_ = Intent::Stopped;
    return DeviceOk;
}

int MpvSong::seek(int64_t ms) {
    std::lock_guard<std::mutex> command(commandMutex_);
    if (int code = settleBeforeCommand()) return code;
    playedOut_ = false;
    {
        std::lock_guard<std::mutex> state(stateMutex_);
        if (ms < 0 || ms > lengthMs()) return ErrorOutOfRange;
        if (int code = setFlag("pause", true)) return code;
        intent_ = Intent::Stopped;
        if (int code = setEnd(std::nullopt)) return code;
    }
    return seekExact(ms);
}

int MpvSong::setVolume(int64_t volume) {
    if (volume < 0 || volume > 1000) return ErrorOutOfRange;
    std::lock_guard<std::mutex> command(commandMutex_);
    std::lock_guard<std::mutex> state(stateMutex_);
    if (int code = usable()) return code;
    // Both scales are perceptual: mpv's 0..100 already follows a cubic curve.
    double level = static_cast<double>(volume) / 10.0;
    return mpv_set_property(handle_, "volume", MPV_FORMAT_DOUBLE, &level) < 0 ? ErrorDevice : DeviceOk;
}

int MpvSong::setGain(int64_t hundredthsDb) {
    std::lock_guard<std::mutex> command(commandMutex_);
    std::lock_guard<std::mutex> state(stateMutex_);
    if (int code = usable()) return code;
    // Written from integers, as the times are: no locale may turn the point into a comma.
    const long long magnitude = hundredthsDb < 0 ? -hundredthsDb : hundredthsDb;
    char db[32];
    std::snprintf(db, sizeof(db), "%s%lld.%02lld", hundredthsDb < 0 ? "-" : "", magnitude / 100, magnitude % 100);
    return mpv_set_property_string(handle_, "replaygain-fallback", db) < 0 ? ErrorDevice : DeviceOk;
}

int MpvSong::setSpeed(int64_t speed) {
    if (speed < 0 || speed > 100000) return ErrorOutOfRange;
    std::lock_guard<std::mutex> command(commandMutex_);
    std::lock_guard<std::mutex> state(stateMutex_);
    if (int code = usable()) return code;
    // Speed 0 keeps the song playing at the slowest speed mpv allows, so the mode stays
    // "playing" and the song goes on once the speed is raised again.
    double factor = std::max(static_cast<double>(speed) / 1000.0, 0.01);
    return mpv_set_property(handle_, "speed", MPV_FORMAT_DOUBLE, &factor) < 0 ? ErrorDevice : DeviceOk;
}

int MpvSong::mode(std::string& reply) {
    std::lock_guard<std::mutex> state(stateMutex_);
    switch (phase_) {
        case Phase::Closed: return ErrorNoSuchAlias;
        case Phase::Opening: reply = "not ready"; return DeviceOk;
        case Phase::Seeking: reply = "seeking"; return DeviceOk;
        case Phase::Ready: break;
    }
    switch (intent_) {
        case Intent::Stopped: reply = "stopped"; break;
        case Intent::Paused: reply = "paused"; break;
        case Intent::Playing:
            if (movedOn()) {
                // The prepared file's time stays below 0 while the song's last sound is heard;
                // a prepared file that failed to load leaves the player idle, the song over.
                double pos = -1;
                bool heard = mpv_get_property(handle_, "time-pos", MPV_FORMAT_DOUBLE, &pos) >= 0 && pos >= 0;
                endHeard_ = endHeard_ || heard || flag("idle-active");
                reply = endHeard_ ? "stopped" : "playing";
                break;
            }
            // At the end of the song or section mpv pauses itself, but only once the last sound
            // has been played out (eof-reached turns true while it is still audible).
            reply = flag("pause") || flag("idle-active") ? "stopped" : "playing";
            break;
    }
    return DeviceOk;
}

int MpvSong::length(std::string& reply) {
    std::lock_guard<std::mutex> state(stateMutex_);
    if (phase_ == Phase::Closed) return ErrorNoSuchAlias;
    // Once moved on, mpv's duration is the prepared file's: the song keeps its own.
    reply = std::to_string(phase_ == Phase::Opening ? 0 : movedOn() ? ownLengthMs_ : lengthMs());
    return DeviceOk;
}

int MpvSong::position(std::string& reply) {
    std::lock_guard<std::mutex> state(stateMutex_);
    if (phase_ == Phase::Closed) return ErrorNoSuchAlias;
    int64_t ms = 0;
    if (heldMs_) {
        // Halted, mpv's reading drifts (up to 150 ms early after a seek) while the song will
        // resume exactly where it was halted.
        ms = *heldMs_;
    } else if (phase_ != Phase::Opening && movedOn()) {
        // Before the prepared file's time reaches 0, the rest of the song is still to be heard.
        double pos = 0;
        if (mpv_get_property(handle_, "time-pos", MPV_FORMAT_DOUBLE, &pos) < 0) pos = 0;
        if (pos >= 0) endHeard_ = true;
        ms = endHeard_ ? ownLengthMs_
                       : std::clamp<int64_t>(ownLengthMs_ + std::llround(pos * 1000.0), 0, ownLengthMs_);
    } else if (phase_ != Phase::Opening) {
        ms = livePositionMs();
    }
    reply = std::to_string(ms);
    return DeviceOk;
}

void MpvSong::close() {
    std::lock_guard<std::mutex> command(commandMutex_);
    {
        std::lock_guard<std::mutex> state(stateMutex_);
        if (phase_ == Phase::Closed && handle_ == nullptr) return;
        phase_ = Phase::Closed;
    }
    shutDown();
}

bool MpvSong::prepareNext(const std::string& path) {
    std::lock_guard<std::mutex> command(commandMutex_);
    {
        std::lock_guard<std::mutex> state(stateMutex_);
        if (usable() != DeviceOk) return false;
    }
    if (path.empty() || sectionEnd_) {
        if (movedOn()) undoMoveOn();
        else forgetNext();
        return false;
    }
    std::string file = absolute(path);
    if (file.empty() || !isRegularFile(file)) return false;
    if (next_) {
        if (*next_ == file) return true;
        if (movedOn()) return false;  // the other file sounds already: the caller's open decides
        forgetNext();
    }
    {
        std::lock_guard<std::mutex> events(eventMutex_);
        loadedAtPrepare_ = loaded_;
        endedAtPrepare_ = ended_;
    }
    const char* queue[] = {"loadfile", file.c_str(), "append", nullptr};
    if (mpv_command(handle_, queue) < 0) return false;
    std::lock_guard<std::mutex> state(stateMutex_);
    next_ = file;
    endHeard_ = false;
    return true;
}

void MpvSong::dropNext() {
    std::lock_guard<std::mutex> command(commandMutex_);
    {
        std::lock_guard<std::mutex> state(stateMutex_);
        if (usable() != DeviceOk) return;
    }
    if (movedOn()) undoMoveOn();
    else forgetNext();
}

std::string MpvSong::movedOnTo() {
    std::lock_guard<std::mutex> state(stateMutex_);
    // A prepared file that failed to load is opened afresh, and fails as it always did.
    return phase_ == Phase::Ready && movedOn() && !flag("idle-active") ? *next_ : std::string();
}

int MpvSong::adoptNext() {
    std::lock_guard<std::mutex> command(commandMutex_);
    {
        std::lock_guard<std::mutex> state(stateMutex_);
        if (int code = usable()) return code;
        if (!next_) return ErrorCannotOpen;
    }
    // The song's own end and the prepared file's failed load are two ends.
    if (!waitForEvent([this] { return loaded_ > loadedAtPrepare_ || ended_ >= endedAtPrepare_ + 2 || quit_; },
                      LoadTimeoutMs)) {
        return fail(ErrorCannotOpen);
    }
    char* audio = mpv_get_property_string(handle_, "current-tracks/audio/id");
    bool hasAudio = audio != nullptr;
    mpv_free(audio);
    if (!hasAudio) return fail(ErrorCannotOpen);
    // The song before leaves the player's list: the adopted file is its only entry again.
    const char* clear[] = {"playlist-clear", nullptr};
    mpv_command(handle_, clear);
    std::lock_guard<std::mutex> state(stateMutex_);
    file_ = *next_;
    next_.reset();
    endHeard_ = false;
    ownLengthMs_ = lengthMs();
    intent_ = Intent::Playing;
    heldMs_.reset();
    playedOut_ = false;
    return DeviceOk;
}

// Called with commandMutex_ held and the song usable.
int MpvSong::settleBeforeCommand() {
    {
        std::lock_guard<std::mutex> state(stateMutex_);
        if (int code = usable()) return code;
    }
    return movedOn() ? undoMoveOn() : DeviceOk;
}

// Called with commandMutex_ held: the player has not moved on to the prepared file.
void MpvSong::forgetNext() {
    if (!next_) return;
    const char* clear[] = {"playlist-clear", nullptr};
    mpv_command(handle_, clear);
    std::lock_guard<std::mutex> state(stateMutex_);
    next_.reset();
    endHeard_ = false;
}

// Called with commandMutex_ held: the player moved on to the prepared file, and the song is
// brought back as it would stand had it played out alone: silent, halted at its end.
int MpvSong::undoMoveOn() {
    setFlag("pause", true);
    uint64_t loadedBefore, restartsBefore;
    {
        std::lock_guard<std::mutex> events(eventMutex_);
        loadedBefore = loaded_;
        restartsBefore = restarts_;
    }
    {
        std::lock_guard<std::mutex> state(stateMutex_);
        next_.reset();
        endHeard_ = false;
        intent_ = Intent::Playing;
        heldMs_ = ownLengthMs_;
    }
    playedOut_ = true;
    const char* load[] = {"loadfile", file_.c_str(), "replace", nullptr};
    if (mpv_command(handle_, load) < 0) return fail(ErrorDevice);
    if (!waitForEvent([&] { return (loaded_ > loadedBefore && restarts_ > restartsBefore) || quit_; },
                      LoadTimeoutMs)) {
        return fail(ErrorNotReady);
    }
    return DeviceOk;
}

// True once the player has moved on from the song to the prepared file, or past it when it
// failed to load (the player is then idle, on no entry). Called with one of the mutexes held, so
// the handle stays.
bool MpvSong::movedOn() {
    if (!next_) return false;
    int64_t entry = 0;
    if (mpv_get_property(handle_, "playlist-pos", MPV_FORMAT_INT64, &entry) < 0) return false;
    return entry != 0;
}

// Called with commandMutex_ held.
int MpvSong::seekExact(int64_t ms) {
    uint64_t before;
    {
        std::lock_guard<std::mutex> events(eventMutex_);
        before = seeks_;
    }
    {
        std::lock_guard<std::mutex> state(stateMutex_);
        phase_ = Phase::Seeking;
        heldMs_ = ms;
    }
    std::string target = seconds(ms);
    const char* args[] = {"seek", target.c_str(), "absolute+exact", nullptr};
    int code = ErrorDevice;
    if (mpv_command(handle_, args) >= 0) {
        // Only a restart that follows this seek counts, not one left from an earlier command.
        code = waitForEvent([&] { return restartedSeek_ > before || quit_; }, SeekTimeoutMs) ? DeviceOk
                                                                                             : ErrorNotReady;
    }
    std::lock_guard<std::mutex> state(stateMutex_);
    phase_ = Phase::Ready;
    return code;
}

bool MpvSong::waitForEvent(const std::function<bool()>& done, int timeoutMs) {
    std::unique_lock<std::mutex> events(eventMutex_);
    return eventSignal_.wait_for(events, std::chrono::milliseconds(timeoutMs), done);
}

void MpvSong::eventLoop() {
    for (;;) {
        mpv_event* event = mpv_wait_event(handle_, -1);
        std::lock_guard<std::mutex> events(eventMutex_);
        switch (event->event_id) {
            case MPV_EVENT_FILE_LOADED: ++loaded_; break;
            case MPV_EVENT_END_FILE: ++ended_; break;
            case MPV_EVENT_SEEK: ++seeks_; break;
            case MPV_EVENT_PLAYBACK_RESTART:
                ++restarts_;
                restartedSeek_ = seeks_;
                break;
            case MPV_EVENT_SHUTDOWN: quit_ = true; break;
            default: break;
        }
        eventSignal_.notify_all();
        if (quit_) return;
    }
}

// Called with commandMutex_ held and the phase already Closed, so no status question uses the
// handle any more.
void MpvSong::shutDown() {
    if (handle_ == nullptr) return;
    {
        std::lock_guard<std::mutex> events(eventMutex_);
        quit_ = true;
    }
    mpv_wakeup(handle_);
    if (events_.joinable()) events_.join();
    mpv_terminate_destroy(handle_);
    std::lock_guard<std::mutex> state(stateMutex_);
    handle_ = nullptr;
}

void MpvSong::hold() {
    if (!heldMs_) heldMs_ = livePositionMs();
}

// The song's length was read when it was opened or taken over: each question to mpv waits for
// its core thread, and the position is asked for in every pass of the main loop.
int64_t MpvSong::livePositionMs() {
    double pos = 0;
    if (mpv_get_property(handle_, "time-pos", MPV_FORMAT_DOUBLE, &pos) < 0) return 0;
    return std::clamp<int64_t>(std::llround(pos * 1000.0), 0, ownLengthMs_);
}

int64_t MpvSong::lengthMs() {
    double duration = 0;
    if (mpv_get_property(handle_, "duration", MPV_FORMAT_DOUBLE, &duration) < 0) return 0;
    return std::llround(duration * 1000.0);
}

bool MpvSong::flag(const char* name) {
    int value = 0;
    return mpv_get_property(handle_, name, MPV_FORMAT_FLAG, &value) >= 0 && value != 0;
}

int MpvSong::setFlag(const char* name, bool value) {
    int v = value ? 1 : 0;
    return mpv_set_property(handle_, name, MPV_FORMAT_FLAG, &v) < 0 ? ErrorDevice : DeviceOk;
}

int MpvSong::setEnd(std::optional<int64_t> ms) {
    std::string end = ms ? seconds(*ms) : "none";
    if (mpv_set_property_string(handle_, "end", end.c_str()) < 0) return ErrorDevice;
    sectionEnd_ = ms;
    return DeviceOk;
}

}  // namespace orlina::device
