#include "platform/pulse/pulse_sound_facility.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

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

PulseSoundFacility::PulseSoundFacility()
    : connection_("Orlina Player",
                  {[this](pa_context* context) { soundAgain(context); },
                   [](const std::string& why) {
                       warnOnce(warnedNoServer, "orlina: no sound server (%s): FLAC files play silently\n", why);
                   }}) {}

PulseSoundFacility::~PulseSoundFacility() { freeAll(); }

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
    if (s->output) s->output->setVolume(s->volume);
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

bool PulseSoundFacility::exists(int sound) {
    PulseConnection::Lock lock(connection_);
    return find(sound) != nullptr;
}

void PulseSoundFacility::freeAll() {
    PulseConnection::Lock lock(connection_);
    sounds_.clear();
}

bool PulseSoundFacility::queueNext(int sound, const std::string& path) {
    auto next = std::make_unique<DecodedAudio>();
    if (!decodeFlacFile(path, *next)) return false;
    PulseConnection::Lock lock(connection_);
    Sound* s = find(sound);
    // A second queued file waits its turn. Without a stream (one still to come, or no server) the
    // file follows on the wall clock, or on the stream that starts later.
    if (!s || s->queued || s->followedOn || !s->audio->sameFormatAs(*next)) return false;
    if (s->output && !s->output->follow(*next)) return false;
    s->queued = std::move(next);
    return true;
}

void PulseSoundFacility::dropNext(int sound) {
    PulseConnection::Lock lock(connection_);
    Sound* s = find(sound);
    if (!s) return;
    if (s->followedOn) {
        s->followedOn = false;
        s->queued.reset();
        s->audio = std::move(s->previous);
        startSegment(*s, s->audio->frames, s->run);
    } else if (s->queued) {
        // Already being written, the queued file can only leave with the stream: the sound goes
        // on from where it stands on a new one.
        if (!s->output || !s->output->unfollow()) {
            auto queued = std::move(s->queued);
            startSegment(*s, framePosition(*s), s->run);
        }
        s->queued.reset();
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
    // The sound before is freed once the caller takes the follow-on, so it must be written out.
    if (!s.queued || (s.output && !s.output->writingLast())) return;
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
        const int64_t frame = framePosition(*s);
        if (frame >= s->audio->frames) continue;
        s->segmentStart = frame;
        s->clockPlayedUs = 0;
        s->clockResumed = Clock::now();
        openStream(*s, context);
    }
}

void PulseSoundFacility::openStream(Sound& s, pa_context* context) {
    s.output = PulseSoundOutput::start(context, *s.audio, s.segmentStart, s.run == Run::Paused, s.volume);
    // A new stretch of the sound keeps the queued file after it.
    if (s.output && s.queued && !s.output->follow(*s.queued)) s.queued.reset();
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
