#include "platform/pulse/pulse_sound_facility.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/pulse/flac_decoder.h"
#include "platform/pulse/pulse_sound_output.h"

namespace orlina {

namespace {

// Longest a call waits for a connection to the server that is still being made.
constexpr auto kConnectWait = std::chrono::milliseconds(100);

void warnOnce(std::atomic<bool>& warned, const char* format, const std::string& detail) {
    if (!warned.exchange(true)) std::fprintf(stderr, format, detail.c_str());
}

std::atomic<bool> warnedNoServer{false};
std::atomic<bool> warnedRefused{false};

}  // namespace

PulseSoundFacility::Sound::Sound() = default;
PulseSoundFacility::Sound::~Sound() = default;

PulseSoundFacility::PulseSoundFacility() : PulseSoundFacility(nullptr) {}

PulseSoundFacility::PulseSoundFacility(PulseConnection& shared) : PulseSoundFacility(&shared) {}

PulseSoundFacility::PulseSoundFacility(PulseConnection* shared)
    : owned_(shared ? nullptr : std::make_unique<PulseConnection>("Orlina Player")),
      connection_(shared ? *shared : *owned_),
      ahead_([this](DecodeAhead::Result result) { nextDecoded(std::move(result)); }) {
    PulseConnection::Hooks hooks;
    hooks.ready = [this](pa_context* context) { soundAgain(context); };
    hooks.lost = [](const std::string& why) {
        warnOnce(warnedNoServer, "orlina: no sound server (%s): FLAC files play silently\n", why);
    };
    connection_.subscribe(std::move(hooks));
}

PulseSoundFacility::~PulseSoundFacility() {
    if (owned_) owned_->stopThread();
    freeAll();
}

PulseSoundFacility::Sound* PulseSoundFacility::find(int sound) {
    auto it = sounds_.find(sound);
    if (it == sounds_.end()) return nullptr;
    takeOverFromDeadOutput(*it->second);
    moveOnIfPlayedPast(*it->second);
    return it->second.get();
}

bool PulseSoundFacility::load(int sound, const std::string& path) {
    // Decoding takes a while: the lock is taken only to swap the finished sound in.
    auto fresh = std::make_unique<Sound>();
    fresh->audio = std::make_unique<DecodedAudio>();
    if (!decodeFlacFile(path, *fresh->audio)) return false;
    PulseConnection::Lock lock(connection_);
    auto held = sounds_.find(sound);
    if (held != sounds_.end()) abandonDecode(*held->second);
    sounds_[sound] = std::move(fresh);
    return true;
}

void PulseSoundFacility::play(int sound) {
    PulseConnection::Lock lock(connection_);
    if (Sound* s = find(sound)) startSegment(*s, 0, Run::Playing);
}

void PulseSoundFacility::pause(int sound) {
    PulseConnection::Lock lock(connection_);
    Sound* s = find(sound);
    if (!s || s->run != Run::Playing) return;
    if (s->output && !s->output->corkable()) {
        // A stream still being set up cannot be corked: a new one starts corked instead.
        startSegment(*s, framePosition(*s), Run::Paused);
        return;
    }
    if (s->output) {
        s->output->setCorked(true);
    } else {
        s->clockPlayedUs += std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - s->clockResumed).count();
    }
    s->run = Run::Paused;
}

void PulseSoundFacility::resume(int sound) {
    PulseConnection::Lock lock(connection_);
    Sound* s = find(sound);
    if (!s || s->run == Run::Playing) return;
    if (s->run == Run::Paused && s->output && s->output->corkable()) {
        s->output->setCorked(false);
        s->run = Run::Playing;
        return;
    }
    // Stopped, or paused without a stream or with one that started corked: a new stretch from
    // where the sound stands, which also picks up a sound server that has come back since.
    startSegment(*s, framePosition(*s), Run::Playing);
}

void PulseSoundFacility::stop(int sound) {
    PulseConnection::Lock lock(connection_);
    if (Sound* s = find(sound)) startSegment(*s, 0, Run::Stopped);
}

void PulseSoundFacility::setVolume(int sound, int volume) {
    PulseConnection::Lock lock(connection_);
    Sound* s = find(sound);
    if (!s) return;
    s->volume = std::clamp(volume, 0, 100);
    if (s->output) s->output->setVolume(s->volume, s->gain);
}

void PulseSoundFacility::setGain(int sound, int hundredthsDb) {
    PulseConnection::Lock lock(connection_);
    Sound* s = find(sound);
    if (!s) return;
    s->gain = hundredthsDb == 0 ? 1.0 : std::pow(10.0, std::clamp(hundredthsDb, -6000, 6000) / 2000.0);
    if (s->output) s->output->setVolume(s->volume, s->gain);
}

int64_t PulseSoundFacility::length(int sound) {
    PulseConnection::Lock lock(connection_);
    Sound* s = find(sound);
    return s ? s->audio->frames : -1;
}

int64_t PulseSoundFacility::sampleRate(int sound) {
    PulseConnection::Lock lock(connection_);
    Sound* s = find(sound);
    return s ? int64_t{s->audio->rate} : -1;
}

int64_t PulseSoundFacility::position(int sound, SoundUnit unit) {
    PulseConnection::Lock lock(connection_);
    Sound* s = find(sound);
    if (!s) return -1;
    const int64_t frames = framePosition(*s);
    return unit == SoundUnit::Frames ? frames : frames * 1000 / s->audio->rate;
}

void PulseSoundFacility::setPosition(int sound, int64_t value, SoundUnit unit) {
    PulseConnection::Lock lock(connection_);
    Sound* s = find(sound);
    if (!s) return;
    const int64_t length = s->audio->frames;
    int64_t frame = value;
    if (unit == SoundUnit::Milliseconds)
        frame = value < 0 ? 0 : value > INT64_MAX / s->audio->rate ? length : value * s->audio->rate / 1000;
    startSegment(*s, std::clamp<int64_t>(frame, 0, length), s->run);
}

bool PulseSoundFacility::sounding(int sound) {
    PulseConnection::Lock lock(connection_);
    Sound* s = find(sound);
    if (!s || s->run != Run::Playing) return false;
    // A follow-on not yet taken by the caller, or one still decoding, keeps the sound going.
    return !atEnd(*s) || s->followedOn || s->queued || s->decoding != 0;
}

bool PulseSoundFacility::exists(int sound) {
    PulseConnection::Lock lock(connection_);
    return find(sound) != nullptr;
}

void PulseSoundFacility::freeAll() {
    PulseConnection::Lock lock(connection_);
    for (auto& [number, s] : sounds_) abandonDecode(*s);
    sounds_.clear();
}

bool PulseSoundFacility::queueNext(int sound, const std::string& path) {
    PulseConnection::Lock lock(connection_);
    Sound* s = find(sound);
    // A second queued file waits its turn, and a sound that has played out is over: nothing
    // follows it any more.
    if (!s || s->queued || s->followedOn || s->decoding != 0 || path.empty()) return false;
    if (s->run == Run::Playing && atEnd(*s)) return false;
    // The decode begins later, perhaps after the working folder has changed.
    std::error_code error;
    const std::filesystem::path file = std::filesystem::absolute(path, error);
    if (error) return false;
    // Only a file of the sound's own format can follow it on its stream; any other is turned
    // down before a sample of it is decoded.
    const unsigned rate = s->audio->rate, channels = s->audio->channels, width = s->audio->bytesPerSample;
    s->decoding = ahead_.request(file.native(), [rate, channels, width](const FlacStreamFacts& f, std::string* why) {
        if (f.rate == rate && f.channels == channels && sampleContainerBytes(f.bits) == width) return true;
        if (why)
            *why = std::to_string(f.rate) + " Hz, " + std::to_string(f.channels) + " channels, " +
                   std::to_string(f.bits) + " bits";
        return false;
    });
    return s->decoding != 0;
}

void PulseSoundFacility::nextDecoded(DecodeAhead::Result result) {
    const NextOutcome outcome = result.audio        ? NextOutcome::Decoded
                                : result.turnedDown ? NextOutcome::OtherFormat
                                                    : NextOutcome::Failed;
    {
        PulseConnection::Lock lock(connection_);
        for (auto& [number, held] : sounds_) {
            Sound& s = *held;
            if (s.decoding != result.ticket) continue;
            s.decoding = 0;
            // Without a file the sound ends alone, as with nothing queued. The header was
            // checked, but a file rewritten between the two reads may differ.
            if (!result.audio || !s.audio->sameFormatAs(*result.audio)) break;
            takeOverFromDeadOutput(s);
            s.queued = std::move(result.audio);
            // While the stream still has sound of its own to write, it takes the file at once;
            // without a stream the file follows on the wall clock, or on a stream that starts later.
            s.queuedLate = s.output ? !s.output->follow(*s.queued) : atEnd(s);
            break;
        }
        // A file dropped or replaced meanwhile goes with the result, once the lock is let go.
    }
    if (observer_) observer_(result.path, outcome, result.why);
}

void PulseSoundFacility::abandonDecode(Sound& s) {
    if (s.decoding == 0) return;
    ahead_.abandon(s.decoding);
    s.decoding = 0;
}

void PulseSoundFacility::dropNext(int sound) {
    PulseConnection::Lock lock(connection_);
    Sound* s = find(sound);
    if (!s) return;
    abandonDecode(*s);
    if (s->followedOn) {
        s->followedOn = false;
        s->queued.reset();
        s->audio = std::move(s->previous);
        startSegment(*s, s->audio->frames, s->run);
    } else if (s->queued) {
        // Already being written, the queued file can only leave with the stream: the sound goes
        // on from where it stands on a new one. A file that came late was never on the stream.
        if (!s->queuedLate && (!s->output || !s->output->unfollow())) {
            auto queued = std::move(s->queued);
            startSegment(*s, framePosition(*s), s->run);
        }
        s->queued.reset();
        s->queuedLate = false;
    }
}

bool PulseSoundFacility::takeFollowOn(int sound) {
    PulseConnection::Lock lock(connection_);
    Sound* s = find(sound);
    if (!s || !s->followedOn) return false;
    s->followedOn = false;
    s->previous.reset();
    return true;
}

void PulseSoundFacility::moveOnIfPlayedPast(Sound& s) {
    if (!s.queued) return;
    if (s.queuedLate) {
        // Auto-next a moment late: the file starts from its beginning once the sound is over.
        if (s.run != Run::Playing || !atEnd(s)) return;
        s.previous = std::move(s.audio);
        s.audio = std::move(s.queued);
        s.queuedLate = false;
        s.followedOn = true;
        startSegment(s, 0, Run::Playing);
        return;
    }
    // The sound before is freed once the caller takes the follow-on, so it must be written out.
    if (s.output && !s.output->writingLast()) return;
    const int64_t played = playedMicroseconds(s) * int64_t(s.audio->rate) / 1000000;
    if (s.segmentStart + played < s.audio->frames) return;
    s.segmentStart -= s.audio->frames;
    s.previous = std::move(s.audio);
    s.audio = std::move(s.queued);
    s.followedOn = true;
}

int64_t PulseSoundFacility::playedMicroseconds(Sound& s) {
    if (s.output) return s.output->playedMicroseconds();
    int64_t playedUs = s.clockPlayedUs;
    if (s.run == Run::Playing)
        playedUs += std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - s.clockResumed).count();
    return playedUs;
}

bool PulseSoundFacility::atEnd(Sound& s) {
    return s.segmentStart + playedMicroseconds(s) * int64_t(s.audio->rate) / 1000000 >= s.audio->frames;
}

int64_t PulseSoundFacility::framePosition(Sound& s) {
    const int64_t played = playedMicroseconds(s) * int64_t(s.audio->rate) / 1000000;
    return std::clamp<int64_t>(s.segmentStart + played, 0, s.audio->frames);
}

void PulseSoundFacility::startSegment(Sound& s, int64_t frame, Run run) {
    s.output.reset();
    // The sound before a follow-on is never played again once the caller may know of the move.
    if (!s.followedOn) s.previous.reset();
    s.segmentStart = frame;
    s.clockPlayedUs = 0;
    s.clockResumed = Clock::now();
    s.run = run;
    if (run == Run::Stopped || frame >= s.audio->frames) return;
    // No server yet: the wall clock keeps the time until one answers. The wait lets the ready
    // hook run, which must leave this sound to the stream opened here.
    starting_ = &s;
    pa_context* context = connection_.awaitReady(kConnectWait);
    starting_ = nullptr;
    if (context) openStream(s, context);
}

void PulseSoundFacility::soundAgain(pa_context* context) {
    // A sound playing on the wall clock, because the server was still being reached when it
    // started or was gone, is heard again from where it stands. Paused ones wait for resume.
    for (auto& [number, s] : sounds_) {
        if (s->run != Run::Playing || s->output || s.get() == starting_) continue;
        moveOnIfPlayedPast(*s);
        if (s->output) continue;  // a late file began on a stream of its own
        const int64_t frame = framePosition(*s);
        if (frame >= s->audio->frames) continue;
        s->segmentStart = frame;
        s->clockPlayedUs = 0;
        s->clockResumed = Clock::now();
        openStream(*s, context);
    }
}

void PulseSoundFacility::openStream(Sound& s, pa_context* context) {
    s.output = PulseSoundOutput::start(context, connection_.playbackSink(), *s.audio, s.segmentStart,
                                       s.run == Run::Paused, s.volume, s.gain);
    // A new stretch of the sound keeps the queued file after it, one that came late too.
    if (s.output && s.queued) s.queuedLate = !s.output->follow(*s.queued);
    if (!s.output) {
        warnOnce(warnedRefused, "orlina: the sound server refused a stream for %s: playing it silently\n",
                 std::to_string(s.audio->rate) + " Hz, " + std::to_string(s.audio->channels) + " channels, " +
                     std::to_string(s.audio->bits) + " bits");
    }
}

void PulseSoundFacility::takeOverFromDeadOutput(Sound& s) {
    if (!s.output || !s.output->failed()) return;
    const int64_t reached = framePosition(s);
    s.output.reset();
    s.segmentStart = reached;
    s.clockPlayedUs = 0;
    s.clockResumed = Clock::now();
}

}  // namespace orlina
