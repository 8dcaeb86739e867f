#include "platform/song_engine/engine_song.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <span>

#include "platform/device/device_command.h"
#include "platform/device/song_alias_device.h"
#include "platform/song_engine/song_output.h"
#include "platform/song_engine/song_sniffer.h"
#include "platform/song_engine/tempo_stage.h"

namespace orlina::song_engine {

using namespace orlina::device;

namespace {

// How long an open waits for a connection to the sound server that is still being made (at the
// player's start): after it, songs play silently on the wall clock.
constexpr auto ServerWait = std::chrono::milliseconds(1500);

// Frames decoded and written at a time: small enough that a stop is quick, large enough that the
// decoding thread wakes a few times a second only.
constexpr long ChunkFrames = 4096;

bool isRegularFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

double factorOf(int64_t speed) {
    // Speed 0 keeps the song playing at the slowest speed, so the mode stays "playing" and the song
    // goes on once the speed is raised again.
    return std::max(double(speed) / 1000.0, 0.01);
}

}  // namespace

EngineSong::EngineSong(PulseConnection& connection, const std::function<void()>* soundOver)
    : connection_(connection), soundOver_(soundOver) {}

EngineSong::~EngineSong() { close(); }

std::string EngineSong::absolute(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    std::error_code error;
    auto full = std::filesystem::absolute(std::filesystem::path(path), error);
    return error ? std::string() : full.native();
}

int EngineSong::usable() const {
    switch (phase_) {
        case Phase::Ready: return DeviceOk;
        case Phase::Closed: return ErrorNoSuchAlias;
        default: return ErrorNotReady;
    }
}

int64_t EngineSong::msOf(int64_t frame) const { return format_.rate ? frame * 1000 / format_.rate : 0; }

int64_t EngineSong::frameOf(int64_t ms) const { return ms * format_.rate / 1000; }

int EngineSong::open(const std::string& path) {
    std::lock_guard<std::mutex> command(commandMutex_);
    {
        std::lock_guard<std::mutex> state(stateMutex_);
        if (phase_ != Phase::Opening || decoder_) return ErrorAliasInUse;
    }
    std::string file = absolute(path);
    // Folders and pipes are no songs, and a pipe would block the open.
    std::unique_ptr<SongDecoder> decoder = file.empty() || !isRegularFile(file) ? nullptr : openSongDecoder(file);
    if (!decoder) {
        std::lock_guard<std::mutex> state(stateMutex_);
        phase_ = Phase::Closed;
        return ErrorCannotOpen;
    }
    {
        PulseConnection::Lock lock(connection_);
        if (!connection_.awaitReady(ServerWait)) silentSongsWarning();
    }
    std::lock_guard<std::mutex> state(stateMutex_);
    format_ = decoder->format();
    lengthMs_ = decoder->lengthMs();
    decoder_ = std::move(decoder);
    file_ = file;
    phase_ = Phase::Ready;
    intent_ = Intent::Stopped;
    heldFrame_ = heldMs_ = 0;
    return DeviceOk;
}

int EngineSong::play(std::optional<int64_t> fromMs, std::optional<int64_t> toMs) {
    std::lock_guard<std::mutex> command(commandMutex_);
    if (int code = settleBeforeCommand()) return code;
    auto outside = [this](std::optional<int64_t> ms) { return ms && (*ms < 0 || *ms > lengthMs_); };
    if (outside(fromMs) || outside(toMs) || (fromMs && toMs && *toMs < *fromMs)) return ErrorOutOfRange;
    // A section plays that stretch alone: nothing follows it.
    if (toMs) forgetNext();
    if (!fromMs && !toMs) {
        std::lock_guard<std::mutex> state(stateMutex_);
        // Playing on; a section playing runs on past its end instead, from where it is heard.
        if (run_ && !run_->sectionEndMs) return DeviceOk;
        if (playedOut_) {
            intent_ = Intent::Playing;
            return DeviceOk;
        }
    }
    haltRun();
    int64_t frame;
    {
        std::lock_guard<std::mutex> state(stateMutex_);
        if (fromMs) {
            heldFrame_ = frameOf(*fromMs);
            heldMs_ = *fromMs;
        }
        frame = heldFrame_;
        playedOut_ = false;
    }
    return startRun(frame, toMs, Intent::Playing);
}

int EngineSong::pause() { return halt(Intent::Paused); }

int EngineSong::stop() { return halt(Intent::Stopped); }

// Pause and stop both end the stretch where it is heard; only the mode they leave differs.
int EngineSong::halt(Intent intent) {
    std::lock_guard<std::mutex> command(commandMutex_);
    if (int code = settleBeforeCommand()) return code;
    haltRun();
    std::lock_guard<std::mutex> state(stateMutex_);
    intent_ = intent;
    return DeviceOk;
}

int EngineSong::seek(int64_t ms) {
    std::lock_guard<std::mutex> command(commandMutex_);
    if (int code = settleBeforeCommand()) return code;
    if (ms < 0 || ms > lengthMs_) return ErrorOutOfRange;
    haltRun();
    std::lock_guard<std::mutex> state(stateMutex_);
    heldFrame_ = frameOf(ms);
    heldMs_ = ms;
    playedOut_ = false;
    intent_ = Intent::Stopped;
    return DeviceOk;
}

int EngineSong::setVolume(int64_t volume) {
    if (volume < 0 || volume > 1000) return ErrorOutOfRange;
    std::lock_guard<std::mutex> command(commandMutex_);
    std::lock_guard<std::mutex> state(stateMutex_);
    if (int code = usable()) return code;
    volume_ = int(volume);
    if (run_ && run_->output) {
        PulseConnection::Lock lock(connection_);
        run_->output->setVolume(volume_);
    }
    return DeviceOk;
}

int EngineSong::setGain(int64_t hundredthsDb) {
    std::lock_guard<std::mutex> command(commandMutex_);
    std::lock_guard<std::mutex> state(stateMutex_);
    if (int code = usable()) return code;
    // No gain stays exactly 1, so that a song without one plays bit for bit as decoded.
    gain_ = hundredthsDb == 0 ? 1.0f : float(std::pow(10.0, double(hundredthsDb) / 2000.0));
    return DeviceOk;
}

int EngineSong::setSpeed(int64_t speed) {
    if (speed < 0 || speed > 100000) return ErrorOutOfRange;
    std::lock_guard<std::mutex> command(commandMutex_);
    {
        std::lock_guard<std::mutex> state(stateMutex_);
        if (int code = usable()) return code;
        if (factorOf(speed) == factor_) return DeviceOk;
        factor_ = factorOf(speed);
        if (!run_ || run_->fed) return DeviceOk;
    }
    // The sound already written was made at the old speed: the stretch starts again from where it
    // is heard, at the new one.
    if (int code = settleBeforeCommand()) return code;
    std::optional<int64_t> sectionEnd;
    {
        std::lock_guard<std::mutex> state(stateMutex_);
        if (!run_) return DeviceOk;
        sectionEnd = run_->sectionEndMs;
    }
    haltRun();
    int64_t frame;
    {
        std::lock_guard<std::mutex> state(stateMutex_);
        frame = heldFrame_;
    }
    return startRun(frame, sectionEnd, Intent::Playing);
}

int EngineSong::mode(std::string& reply) {
    std::lock_guard<std::mutex> state(stateMutex_);
    switch (phase_) {
        case Phase::Closed: return ErrorNoSuchAlias;
        case Phase::Opening: reply = "not ready"; return DeviceOk;
        case Phase::Ready: break;
    }
    switch (intent_) {
        case Intent::Stopped: reply = "stopped"; break;
        case Intent::Paused: reply = "paused"; break;
        case Intent::Playing: {
            if (!run_) {
                reply = "stopped";
                break;
            }
            Where at = where(*run_);
            reply = at.movedOn || at.over ? "stopped" : "playing";
            break;
        }
    }
    return DeviceOk;
}

int EngineSong::length(std::string& reply) {
    std::lock_guard<std::mutex> state(stateMutex_);
    if (phase_ == Phase::Closed) return ErrorNoSuchAlias;
    reply = std::to_string(phase_ == Phase::Opening ? 0 : lengthMs_);
    return DeviceOk;
}

int EngineSong::position(std::string& reply) {
    std::lock_guard<std::mutex> state(stateMutex_);
    if (phase_ == Phase::Closed) return ErrorNoSuchAlias;
    int64_t ms = 0;
    if (phase_ == Phase::Ready) {
        if (!run_) {
            ms = heldMs_;
        } else {
            Where at = where(*run_);
            if (at.movedOn) {
                ms = endMsOf(*run_, generation_);
            } else if (at.over && run_->sectionEndMs) {
                ms = *run_->sectionEndMs;
            } else {
                ms = msOf(at.frame);
            }
        }
    }
    reply = std::to_string(std::clamp<int64_t>(ms, 0, lengthMs_));
    return DeviceOk;
}

void EngineSong::close() {
    std::lock_guard<std::mutex> command(commandMutex_);
    {
        std::lock_guard<std::mutex> state(stateMutex_);
        if (phase_ == Phase::Closed && !decoder_) return;
        phase_ = Phase::Closed;
    }
    haltRun();
    std::lock_guard<std::mutex> state(stateMutex_);
    decoder_.reset();
    next_.reset();
}

bool EngineSong::prepareNext(const std::string& path) {
    std::lock_guard<std::mutex> command(commandMutex_);
    bool movedOn = false, section = false, fed = false;
    {
        std::lock_guard<std::mutex> state(stateMutex_);
        if (usable() != DeviceOk) return false;
        if (run_) {
            Where at = where(*run_);
            movedOn = at.movedOn;
            section = run_->sectionEndMs.has_value();
            fed = run_->fed;
        }
    }
    if (path.empty() || section) {
        if (movedOn) undoMoveOn();
        else forgetNext();
        return false;
    }
    const std::string file = absolute(path);
    if (file.empty() || !isRegularFile(file)) return false;
    bool prepared;
    {
        std::lock_guard<std::mutex> state(stateMutex_);
        prepared = next_ != nullptr;
        if (prepared && nextFile_ == file) return true;
        if (prepared && movedOn) return false;  // the other file sounds already: the caller's open decides
    }
    if (prepared) forgetNext();
    // Played out already, or without a server: the file is opened afresh after the song instead.
    if (fed) return false;
    {
        PulseConnection::Lock lock(connection_);
        if (!connection_.context()) return false;
    }
    std::unique_ptr<SongDecoder> decoder = openSongDecoder(file);
    // Another rate or channel count needs a stream of its own: the file is opened afresh then.
    if (!decoder || !(decoder->format() == format_)) return false;
    std::lock_guard<std::mutex> state(stateMutex_);
    if (run_ && run_->fed) return false;
    next_ = std::move(decoder);
    nextFile_ = file;
    nextTaken_ = false;
    return true;
}

void EngineSong::dropNext() {
    std::lock_guard<std::mutex> command(commandMutex_);
    bool movedOn = false;
    {
        std::lock_guard<std::mutex> state(stateMutex_);
        if (usable() != DeviceOk) return;
        movedOn = run_ && where(*run_).movedOn;
    }
    if (movedOn) undoMoveOn();
    else forgetNext();
}

std::string EngineSong::movedOnTo() {
    std::lock_guard<std::mutex> state(stateMutex_);
    return phase_ == Phase::Ready && run_ && next_ && where(*run_).movedOn ? nextFile_ : std::string();
}

int EngineSong::adoptNext() {
    std::lock_guard<std::mutex> command(commandMutex_);
    std::lock_guard<std::mutex> state(stateMutex_);
    if (int code = usable()) return code;
    if (!next_ || !nextTaken_ || !run_) return ErrorCannotOpen;
    decoder_ = std::move(next_);
    file_ = nextFile_;
    nextFile_.clear();
    nextTaken_ = false;
    ++generation_;
    lengthMs_ = decoder_->lengthMs();
    intent_ = Intent::Playing;
    playedOut_ = false;
    return DeviceOk;
}

// Called with stateMutex_ held.
EngineSong::Where EngineSong::where(Run& run) {
    Where at;
    if (!run.output) {
        const double seconds = std::chrono::duration<double>(Clock::now() - run.started).count();
        const int64_t frame = run.startFrame + int64_t(seconds * format_.rate * run.factor);
        at.over = frame >= run.endFrame;
        at.frame = std::min(frame, run.endFrame);
        return at;
    }
    int64_t heard;
    bool drained, failed;
    {
        PulseConnection::Lock lock(connection_);
        heard = run.output->heardFrames();
        drained = run.output->drained();
        failed = run.output->failed();
    }
    const Mark* mark = nullptr;
    for (const auto& m : run.marks) {
        if (m.out <= heard) mark = &m;
    }
    if (!mark) {
        at.frame = run.startFrame;
    } else if (mark->generation != generation_) {
        at.movedOn = mark->generation > generation_;
        at.frame = frameOf(endMsOf(run, generation_));
    } else {
        at.frame = mark->source + int64_t(double(heard - mark->out) * mark->factor);
    }
    for (const auto& [generation, end] : run.ends) {
        if (generation == generation_) at.frame = std::min(at.frame, end);
    }
    // A stream that died (the server went away) plays nothing more: the stretch is over where it was.
    at.over = drained || (failed && run.fed);
    return at;
}

// Called with stateMutex_ held: where the song's sound ended, or its length while not known.
int64_t EngineSong::endMsOf(Run& run, unsigned generation) {
    for (const auto& [g, end] : run.ends) {
        if (g == generation) return std::min(msOf(end), lengthMs_);
    }
    return lengthMs_;
}

// Called with commandMutex_ held and no stretch running.
int EngineSong::startRun(int64_t frame, std::optional<int64_t> sectionEndMs, Intent intent) {
    auto run = std::make_unique<Run>();
    run->factor = factor_;
    run->startFrame = frame;
    run->sectionEndMs = sectionEndMs;
    run->endFrame = sectionEndMs ? frameOf(*sectionEndMs) : INT64_MAX;
    run->started = Clock::now();
    run->marks.push_back({0, frame, factor_, generation_});
    if (!decoder_->seek(frame)) {
        // Past the last frame the decoder can reach (an MP3's padding): played out at once.
        std::lock_guard<std::mutex> state(stateMutex_);
        intent_ = intent;
        playedOut_ = true;
        return DeviceOk;
    }
    {
        PulseConnection::Lock lock(connection_);
        if (pa_context* context = connection_.context()) {
            run->output = SongOutput::start(connection_, context, format_, volume_);
        }
    }
    if (!run->output) {
        // Silent: the wall clock keeps the time up to the stretch's end.
        run->endFrame = std::min(run->endFrame, frameOf(lengthMs_));
        run->fed = true;
    }
    Run* started = run.get();
    {
        std::lock_guard<std::mutex> state(stateMutex_);
        run_ = std::move(run);
        intent_ = intent;
    }
    if (started->output) started->feeder = std::thread(&EngineSong::feed, this, std::ref(*started), decoder_.get(), generation_);
    return DeviceOk;
}

// Called with commandMutex_ held: ends the stretch, the song halted where it was heard.
void EngineSong::haltRun() {
    std::unique_ptr<Run> run;
    {
        std::lock_guard<std::mutex> state(stateMutex_);
        if (!run_) return;
        Where at = where(*run_);
        if (at.over && run_->sectionEndMs) {
            heldMs_ = *run_->sectionEndMs;
            heldFrame_ = frameOf(heldMs_);
        } else {
            heldFrame_ = at.frame;
            heldMs_ = std::min(msOf(at.frame), lengthMs_);
        }
    }
    if (run_->output) run_->output->stop();
    if (run_->feeder.joinable()) run_->feeder.join();
    {
        std::lock_guard<std::mutex> state(stateMutex_);
        run = std::move(run_);
    }
    PulseConnection::Lock lock(connection_);
    run->output.reset();
}

// The decoding thread of a stretch: decodes the song (and a prepared file after it) and writes
// the sound to the stream until the end, a stop, or the stream's death.
void EngineSong::feed(Run& run, SongDecoder* decoder, unsigned generation) {
    std::vector<float> buffer(size_t(ChunkFrames) * format_.channels);
    int64_t start = run.startFrame;
    int64_t end = run.endFrame;
    for (;;) {
        TempoStage stage(*decoder, start, end, run.factor);
        bool written = true;
        for (long n; written && (n = stage.produce(buffer.data(), ChunkFrames)) > 0;) {
            // The song's gain, read a chunk at a time so that a new one is heard within a chunk.
            if (const float gain = gain_.load(); gain != 1.0f)
                for (float& sample : std::span(buffer.data(), size_t(n) * format_.channels)) sample *= gain;
            written = run.output->write(buffer.data(), n);
        }
        if (!written) break;
        std::lock_guard<std::mutex> state(stateMutex_);
        run.ends.emplace_back(generation, stage.sourceFrame());
        if (run.sectionEndMs || !next_ || nextTaken_) {
            decoder = nullptr;
        } else {
            // The prepared file follows on the same stream, from its first frame.
            nextTaken_ = true;
            decoder = next_.get();
            ++generation;
            run.marks.push_back({run.output->writtenFrames(), 0, run.factor, generation});
            start = 0;
            end = INT64_MAX;
        }
        if (!decoder) break;
    }
    if (!decoder) run.output->finish();
    run.fed = true;
    if (decoder || !soundOver_ || !*soundOver_) return;
    bool heard;
    {
        PulseConnection::Lock lock(connection_);
        heard = run.output->drained();
    }
    if (heard) (*soundOver_)();
}

// Called with commandMutex_ held: a song that played out is halted at its end, and one that moved
// on to the prepared file is brought back.
int EngineSong::settleBeforeCommand() {
    bool movedOn = false, over = false;
    {
        std::lock_guard<std::mutex> state(stateMutex_);
        if (int code = usable()) return code;
        if (!run_) return DeviceOk;
        Where at = where(*run_);
        movedOn = at.movedOn;
        over = at.over;
    }
    if (movedOn) {
        undoMoveOn();
    } else if (over) {
        settlePlayedOut();
    }
    return DeviceOk;
}

// Called with commandMutex_ held: the stretch has played out.
void EngineSong::settlePlayedOut() {
    bool section;
    {
        std::lock_guard<std::mutex> state(stateMutex_);
        section = run_->sectionEndMs.has_value();
    }
    haltRun();
    std::lock_guard<std::mutex> state(stateMutex_);
    playedOut_ = !section;
}

// Called with commandMutex_ held: the song is brought back as it would stand had it played out
// alone: silent, halted at its end.
void EngineSong::undoMoveOn() {
    haltRun();
    std::lock_guard<std::mutex> state(stateMutex_);
    next_.reset();
    nextFile_.clear();
    nextTaken_ = false;
    playedOut_ = true;
    intent_ = Intent::Playing;
}

// Called with commandMutex_ held and the song not moved on: a prepared file is let go; one whose
// sound is already written after the song's is cut off by starting the stretch again.
void EngineSong::forgetNext() {
    bool taken;
    std::optional<int64_t> sectionEnd;
    {
        std::lock_guard<std::mutex> state(stateMutex_);
        if (!next_) return;
        taken = nextTaken_ && run_;
        if (run_) sectionEnd = run_->sectionEndMs;
    }
    if (taken) haltRun();
    int64_t frame;
    {
        std::lock_guard<std::mutex> state(stateMutex_);
        next_.reset();
        nextFile_.clear();
        nextTaken_ = false;
        frame = heldFrame_;
    }
    if (taken) startRun(frame, sectionEnd, Intent::Playing);
}

}  // namespace orlina::song_engine
