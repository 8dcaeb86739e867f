// One song open on libmpv: the player behind one alias of the song device. Every operation
// answers with a device code (platform/device_command.h); status answers also fill a text.
//
// Commands on one song run one at a time; status questions do not wait for them, so a question
// asked while another thread's open or seek is under way is answered "not ready" or "seeking"
// at once. Each song has its own libmpv player and its own event thread, so a slow song never
// holds up another alias.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

struct mpv_handle;

namespace orlina::device {

class MpvSong {
public:
    MpvSong() = default;
    ~MpvSong();
    MpvSong(const MpvSong&) = delete;
    MpvSong& operator=(const MpvSong&) = delete;

    // Loads the file and returns once it is ready, halted at 0. Called once per song.
    int open(const std::string& path);
    // Continues from where the song stands, or starts at `from`; `to` makes it stop exactly there.
    int play(std::optional<int64_t> fromMs, std::optional<int64_t> toMs);
    int pause();
    int stop();
    int seek(int64_t ms);  // moves there exactly and halts
    int setVolume(int64_t volume);  // 0..1000
    int setSpeed(int64_t speed);    // 1000 = normal
    int mode(std::string& reply);
    int length(std::string& reply);
    int position(std::string& reply);
    void close();

private:
    enum class Phase { Opening, Ready, Seeking, Closed };
    enum class Intent { Stopped, Playing, Paused };

    int usable() const;
    int fail(int code);
    int seekExact(int64_t ms);
    bool waitForEvent(const std::function<bool()>& done, int timeoutMs);
    void eventLoop();
    void shutDown();
    void hold();
    int64_t livePositionMs();
    int64_t lengthMs();
    bool flag(const char* name);
    int setFlag(const char* name, bool value);
    int setEnd(std::optional<int64_t> ms);

    std::mutex commandMutex_;  // one command at a time
    std::mutex stateMutex_;    // the fields below and any use of the handle by status questions
    Phase phase_ = Phase::Opening;
    Intent intent_ = Intent::Stopped;
    std::optional<int64_t> heldMs_;  // where a halted song stands, until playback resumes
    mpv_handle* handle_ = nullptr;
    std::optional<int64_t> sectionEnd_;  // the end point set on mpv; only commands touch it

    // Filled by the event thread.
    std::thread events_;
    std::mutex eventMutex_;
    std::condition_variable eventSignal_;
    uint64_t loaded_ = 0, ended_ = 0, seeks_ = 0, restarts_ = 0, restartedSeek_ = 0;
    bool quit_ = false;
};

}  // namespace orlina::device
