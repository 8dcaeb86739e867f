// One song open on the song engine: the song behind one alias of the engine's device. Every
// operation answers with a device code (platform/device/device_command.h); status answers also
// fill a text. platform/device/song_alias_device.h says what each command does.
//
// A halted song holds its position and has no stream. Play starts a stretch (a Run): the decoder
// is set to the start, a thread of the song's own decodes (through the tempo stage) and writes to a
// PulseAudio stream of its own, and the position is read back from what the server has played.
// Pause, stop, seek, speed and a new section end the stretch at once; the next play starts a new
// one exactly where the song stands. Without a sound server a stretch has no stream and its
// position follows the wall clock.
//
// Commands on one song run one at a time; status questions do not wait for them, and never for the
// decoding thread.
//
// A prepared next file of the same format is decoded on the same stream right after the song's
// last frame. Until the caller takes it over (adoptNext), the song answers as the song it was:
// "stopped" once its last sound is heard, its own length and end position. Any transport command in
// that time first brings back the played-out song, silent.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/pulse/pulse_connection.h"
#include "platform/song_engine/song_decoder.h"

namespace orlina::song_engine {

class SongOutput;

class EngineSong {
public:
    // soundOver, when it holds a function, is called on the song's decoding thread once the last
    // sound of a stretch has been heard (the song then reads "stopped"); it must outlive the song.
    explicit EngineSong(PulseConnection& connection, const std::function<void()>* soundOver = nullptr);
    ~EngineSong();
    EngineSong(const EngineSong&) = delete;
    EngineSong& operator=(const EngineSong&) = delete;

    int open(const std::string& path);
    int play(std::optional<int64_t> fromMs, std::optional<int64_t> toMs);
    int pause();
    int stop();
    int seek(int64_t ms);
    int setVolume(int64_t volume);  // 0..1000
    int setSpeed(int64_t speed);    // 1000 = normal
    int setGain(int64_t hundredthsDb);
    int mode(std::string& reply);
    int length(std::string& reply);
    int position(std::string& reply);
    void close();

    bool prepareNext(const std::string& path);
    void dropNext();
    std::string movedOnTo();
    int adoptNext();
    static std::string absolute(const std::string& path);

private:
    enum class Phase { Opening, Ready, Closed };
    enum class Intent { Stopped, Playing, Paused };
    using Clock = std::chrono::steady_clock;

    // From the stream frame `out` on, the sound is song `generation`'s from its frame `source`,
    // `factor` source frames a played frame.
    struct Mark {
        int64_t out;
        int64_t source;
        double factor;
        unsigned generation;
    };
    struct Run {
        std::unique_ptr<SongOutput> output;  // null: the wall clock keeps the time
        std::thread feeder;
        std::atomic<bool> fed{false};  // the feeder is done: played out, stopped or the stream died
        double factor = 1;
        int64_t endFrame = 0;                // where the stretch stops (a section's end, or the song's)
        std::optional<int64_t> sectionEndMs;  // a section's end as asked for
        Clock::time_point started;            // the wall clock's stretches
        int64_t startFrame = 0;
        // Under stateMutex_.
        std::vector<Mark> marks;
        std::vector<std::pair<unsigned, int64_t>> ends;  // where each song's sound ended
    };
    // Where a stretch stands.
    struct Where {
        int64_t frame = 0;     // in the own song
        bool movedOn = false;  // its last sound is heard and the prepared file sounds
        bool over = false;     // the stretch has played out
    };

    int usable() const;
    int halt(Intent intent);
    Where where(Run& run);
    int64_t msOf(int64_t frame) const;
    int64_t frameOf(int64_t ms) const;
    int64_t endMsOf(Run& run, unsigned generation);
    int startRun(int64_t frame, std::optional<int64_t> sectionEndMs, Intent intent);
    void haltRun();
    void feed(Run& run, SongDecoder* decoder, unsigned generation);
    int settleBeforeCommand();
    void settlePlayedOut();
    void undoMoveOn();
    void forgetNext();

    PulseConnection& connection_;
    const std::function<void()>* soundOver_;
    std::mutex commandMutex_;  // one command at a time
    std::mutex stateMutex_;    // the fields below, and the run's marks
    Phase phase_ = Phase::Opening;
    Intent intent_ = Intent::Stopped;
    std::unique_ptr<SongDecoder> decoder_;
    SongFormat format_;
    std::string file_;
    int64_t lengthMs_ = 0;
    int volume_ = 1000;
    // The ReplayGain factor the decoding thread applies before the stream's volume; a prepared
    // file plays at it as well (the caller prepares only files of the same gain).
    std::atomic<float> gain_{1.0f};
    double factor_ = 1;
    // Where a halted song stands: the frame it resumes at and the milliseconds it reports.
    int64_t heldFrame_ = 0;
    int64_t heldMs_ = 0;
    // Halted at its end after playing out: a plain play plays nothing, as at the end of a song.
    bool playedOut_ = false;
    unsigned generation_ = 0;  // the own song's, counted up each time a prepared file is taken over
    std::unique_ptr<SongDecoder> next_;
    std::string nextFile_;
    bool nextTaken_ = false;  // the feeder has moved on to next_
    std::unique_ptr<Run> run_;
};

}  // namespace orlina::song_engine
