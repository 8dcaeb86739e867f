// The sound facility on Linux: FLAC files decoded fully into memory, each sound played through a
// PulseAudio stream of its own. Without a sound server a sound still "plays", silently, with a
// position that follows the wall clock; one warning on stderr says so.
//
// A position asked beyond the end of a sound is taken as the end: the sound sits there, silent,
// and reads its length as its position. A sound that has played to its end does the same.
//
// A file queued to follow is decoded on a thread of the facility's own (no call waits for it),
// once its STREAMINFO shows the sound's own rate, channels and sample width. Decoded in time,
// it follows the sound's last frame on the same stream; decoded after the sound has played out,
// it starts on a stream of its own at once.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>

#include "platform/pulse/decode_ahead.h"
#include "platform/pulse/pulse_connection.h"
#include "platform/sound_facility.h"

namespace orlina {

class PulseSoundOutput;
struct DecodedAudio;

class PulseSoundFacility : public SoundFacility {
public:
    // On a connection of its own, or on the player's shared one (which must outlive it, its
    // thread stopped before the facility goes).
    PulseSoundFacility();
    explicit PulseSoundFacility(PulseConnection& shared);
    ~PulseSoundFacility() override;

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
    bool queueNext(int sound, const std::string& path) override;
    void dropNext(int sound) override;
    bool takeFollowOn(int sound) override;
    bool sounding(int sound) override;

    // What became of a file queued to follow, for the diagnostic trace: decoded (it then
    // follows, unless it was dropped meanwhile), turned down on its header alone (another
    // format; the detail names it), or not decoded (the detail says why). Runs on the decoding
    // thread; set it before the first queueNext.
    enum class NextOutcome { Decoded, OtherFormat, Failed };
    using NextObserver = std::function<void(const std::string& path, NextOutcome outcome, const std::string& detail)>;
    void observeNext(NextObserver observer) { observer_ = std::move(observer); }

private:
    explicit PulseSoundFacility(PulseConnection* shared);
    enum class Run { Stopped, Playing, Paused };
    using Clock = std::chrono::steady_clock;
    struct Sound {
        Sound();
        ~Sound();
        std::unique_ptr<DecodedAudio> audio;
        int volume = 100;
        double gain = 1;  // the ReplayGain factor; a loaded sound has none
        Run run = Run::Stopped;
        int64_t segmentStart = 0;  // frame the current stretch of playing began at
        // Played time of a stretch without a stream, from the wall clock.
        int64_t clockPlayedUs = 0;
        Clock::time_point clockResumed;
        // The file queued to follow; once played into, the sound before it, until the caller
        // takes the follow-on (the stream no longer reads it, but dropNext brings it back).
        // Declared before the stream, which reads them and so must go first.
        std::unique_ptr<DecodedAudio> queued;
        std::unique_ptr<DecodedAudio> previous;
        bool followedOn = false;
        // The queued file came after the stream had written its last sound (or after the sound
        // had played out): it starts afresh once the sound is over, instead of following on.
        bool queuedLate = false;
        uint64_t decoding = 0;  // the decode-ahead ticket of the file to queue, 0 for none
        std::unique_ptr<PulseSoundOutput> output;
    };

    Sound* find(int sound);
    int64_t playedMicroseconds(Sound& s);
    int64_t framePosition(Sound& s);
    // Starts a new stretch at `frame` in the given state, with a fresh stream when it sounds.
    void startSegment(Sound& s, int64_t frame, Run run);
    // A stream for the stretch as it stands, followed by the queued file.
    void openStream(Sound& s, pa_context* context);
    // The connection is ready (again): playing sounds without a stream get one.
    void soundAgain(pa_context* context);
    // A stream that died hands its place over to the wall clock.
    void takeOverFromDeadOutput(Sound& s);
    // Once the stream has played past the sound's end into the queued file, that file is the sound.
    void moveOnIfPlayedPast(Sound& s);
    // Whether the sound has played (or stands) at or past its last frame.
    bool atEnd(Sound& s);
    // The decoding thread's answer to queueNext.
    void nextDecoded(DecodeAhead::Result result);
    void abandonDecode(Sound& s);

    std::map<int, std::unique_ptr<Sound>> sounds_;
    Sound* starting_ = nullptr;  // waiting in startSegment for the connection
    NextObserver observer_;
    std::unique_ptr<PulseConnection> owned_;  // its thread is stopped first thing in the destructor
    PulseConnection& connection_;
    // Last, so first to go: its thread takes the connection's lock and reaches the sounds.
    DecodeAhead ahead_;
};

}  // namespace orlina
