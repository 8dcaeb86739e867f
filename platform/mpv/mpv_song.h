// One song open on libmpv: the player behind one alias of the song device. Every operation
// answers with a device code (platform/device/device_command.h); status answers also fill a text.
//
// Commands on one song run one at a time; status questions do not wait for them, so a question
// asked while another thread's open or seek is under way is answered "not ready" or "seeking"
// at once. Each song has its own libmpv player and its own event thread, so a slow song never
// holds up another alias.
//
// A next file can be prepared: it is queued on the song's own player, which starts its sound
// right after the song's last one. Until the caller takes it over (adoptNext), the song answers
// as the song it was: "stopped" once its last sound is heard, its own length and end position.
// Any transport command in that time first brings back the played-out song, silent.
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
    int setGain(int64_t hundredthsDb);
    int mode(std::string& reply);
    int length(std::string& reply);
    int position(std::string& reply);
    void close();

    // Queues the file to follow; refused while a section plays. An empty path forgets it.
    bool prepareNext(const std::string& path);
    void dropNext();
    // The absolute path of the prepared file once the player has moved on to it, else empty.
    std::string movedOnTo();
    // Makes the file the player moved on to this song's own, sounding from where it stands.
    int adoptNext();
    // The form prepared files are known by: absolute, empty when that cannot be made.
    static std::string absolute(const std::string& path);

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
    bool movedOn();
    void forgetNext();
    int undoMoveOn();
    int settleBeforeCommand();

    std::mutex commandMutex_;  // one command at a time
    std::mutex stateMutex_;    // the fields below and any use of the handle by status questions
    Phase phase_ = Phase::Opening;
    Intent intent_ = Intent::Stopped;
    std::optional<int64_t> heldMs_;  // where a halted song stands, until playback resumes
    mpv_handle* handle_ = nullptr;
    std::optional<int64_t> sectionEnd_;  // the end point set on mpv; only commands touch it
    std::string file_;                   // absolute path of the song's file
    int64_t ownLengthMs_ = 0;            // its length, which mpv forgets once it moves on
    std::optional<std::string> next_;    // the prepared file, queued after the song's own
    // Once moved on, the song's last sound was heard: it stays over, although mpv's time for the
    // prepared file may still dip below 0 for a moment as its output settles.
    bool endHeard_ = false;
    uint64_t loadedAtPrepare_ = 0, endedAtPrepare_ = 0;  // the event counts when it was queued
    // Brought back after the player had moved on: halted at the end, where a plain play or
    // resume plays nothing, as at the end of a song that played out.
    bool playedOut_ = false;

    // Filled by the event thread.
    std::thread events_;
    std::mutex eventMutex_;
    std::condition_variable eventSignal_;
    uint64_t loaded_ = 0, ended_ = 0, seeks_ = 0, restarts_ = 0, restartedSeek_ = 0;
    bool quit_ = false;
};

}  // namespace orlina::device
