#include "features/section_repeat.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "core/controls.h"
#include "core/limits.h"
#include "core/player_state.h"
#include "platform/platform.h"
#include "platform/toolkit.h"
#include "playback/device_numbers.h"
#include "playback/media_channel.h"
#include "ui/display_format.h"

namespace orlina {

namespace {

std::atomic<bool> workerAlive{false};
// The last worker started; joined before the next one starts and before the player ends, so that
// no worker is left sending to a device that is being released.
struct WorkerThread {
    std::thread thread;
    ~WorkerThread() {
        if (thread.joinable()) thread.join();
    }
    void join() {
        if (thread.joinable()) thread.join();
    }
} worker;
// What the last worker sent and whether the device took it; read once the worker has ended.
std::atomic<int64_t> workerFrom{0};
std::atomic<int64_t> workerTo{0};
std::atomic<bool> workerRefused{false};
// Held across a worker's send, and by the main thread when the song is stopped: a worker that
// comes after the stop sends nothing, one that came before is followed by the stop.
std::mutex sendMutex;
bool sendHeld = false;  // guarded by sendMutex
// Main thread only: the box's handler has sent the first section, and a worker was started.
bool sectionSent = false;
bool workerStarted = false;
// The points of the last section the device refused (A below 0, B past the song's end, or no
// song open). Sending them again would be refused again: until a point moves, the song plays
// or ends as if the repeat were off, instead of a worker being started in every pass.
bool refused = false;
int64_t refusedA = 0;
int64_t refusedB = 0;

void noteSectionResult(int64_t code, int64_t from, int64_t to) {
    refused = code != 0;
    refusedA = from;
    refusedB = to;
}

bool sectionRefused() { return refused && refusedA == state().repeatA && refusedB == state().repeatB; }

int64_t stepMs() { return state().stepSeconds * 1000; }

std::string bText() { return state().isVbr == 1 ? formatVbrPosition(state().repeatB) : formatMs(state().repeatB); }

}  // namespace

void onRepeatASpin(int eventType) {
    PlayerState& s = state();
    if (!s.musicActive) return;
    if (eventType == EventSpinUp) {
        s.repeatA = s.repeatA + stepMs();
        if (s.repeatA > s.repeatB) s.repeatA = s.repeatB - stepMs();
    } else if (eventType == EventSpinDown) {
        s.repeatA = s.repeatA - stepMs();
        if (s.repeatA < 0) s.repeatA = 0;
    } else {
        return;
    }
    toolkit().setText(RepeatASpin, formatMs(s.repeatA));
}

void onRepeatBSpin(int eventType) {
    PlayerState& s = state();
    if (!s.musicActive) return;
    if (eventType == EventSpinUp) {
        s.repeatB = s.repeatB + stepMs();
        int64_t length = roundLength(s.songLength);
        if (s.repeatB > length) s.repeatB = length;
    } else if (eventType == EventSpinDown) {
        s.repeatB = s.repeatB - stepMs();
        if (s.repeatB < s.repeatA) s.repeatB = s.repeatA + stepMs();
    } else {
        return;
    }
    toolkit().setText(RepeatBSpin, bText());
}

void onStepSpin(int eventType) {
    PlayerState& s = state();
    if (eventType == EventSpinUp) {
        s.stepSeconds = std::min<int64_t>(s.stepSeconds + 1, 10);
    } else if (eventType == EventSpinDown) {
        s.stepSeconds = std::max<int64_t>(s.stepSeconds - 1, 1);
    } else {
        return;
    }
    toolkit().setState(StepSpin, s.stepSeconds);
}

void onABActiveCheck() {
    PlayerState& s = state();
    if (toolkit().state(ABActiveCheck) != 0) {
        const int64_t from = s.repeatA, to = s.repeatB;
        const int64_t code = channel::playSection(ChannelNumber, from, to);
        noteSectionResult(code, from, to);
        // A song stopped before the box was checked plays again: the check repeats its section.
        if (code == 0 && s.musicActive) s.stopped = 0;
        // The last position reply was taken before the jump to A; left as it is, a reply past B
        // would have the next pass send the section again at once.
        s.currentPosition = s.repeatA;
        sectionSent = true;
    } else {
        channel::play(ChannelNumber);
        sectionSent = false;
    }
}

void onSpeedSpin() {
    PlayerState& s = state();
    if (!s.musicActive) return;
    s.speed = toolkit().state(SpeedSpin);
    toolkit().setState(SpeedSlider, s.speed);
    channel::setSpeed(ChannelNumber, s.speed * ChannelScaleFactor);
}

void onSpeedSlider() {
    PlayerState& s = state();
    if (!s.musicActive) return;
    s.speed = toolkit().state(SpeedSlider);
    // Above the spin's own maximum of 190 the spin still shows the slider's value, so that the
    // two controls never disagree about the speed that plays.
    toolkit().setState(SpeedSpin, s.speed);
    channel::setSpeed(ChannelNumber, s.speed * ChannelScaleFactor);
}

bool sectionRepeatActive() {
    return state().musicActive && toolkit().state(ABActiveCheck) != 0 && !sectionRefused();
}

void endSectionRepeat() {
    if (toolkit().state(ABActiveCheck) != 0) toolkit().setState(ABActiveCheck, 0);
    sectionSent = false;
}

bool sectionWorkerAlive() { return workerAlive.load(); }

void holdSections() {
    std::lock_guard<std::mutex> lock(sendMutex);
    sendHeld = true;
}

void stopSectionWorker() {
    holdSections();
    worker.join();
}

void sectionWorker() {
    {
        std::lock_guard<std::mutex> lock(sendMutex);
        if (!sendHeld) {
            // The points are read when the worker runs, from the main thread's latest values.
            const int64_t from = state().repeatA.load(), to = state().repeatB.load();
            const bool refusedNow = channel::playSection(ChannelNumber, from, to) != 0;
            workerFrom.store(from);
            workerTo.store(to);
            workerRefused.store(refusedNow);
        }
    }
    workerAlive.store(false);
}

void abCheck() {
    // The pass that brings the click on the box sees it checked before its handler has run, with
    // a position from before; the handler's own section comes first.
    if (!sectionSent || workerAlive.load()) return;
    PlayerState& s = state();
    if (workerStarted) {
        // Replies read while the worker was still sending name the old position at B: the
        // section would be sent twice, playback jumping back to A a moment after it began.
        workerStarted = false;
        s.currentPosition = s.repeatA;
        noteSectionResult(workerRefused.load() ? 1 : 0, workerFrom.load(), workerTo.load());
    }
    if (!sectionRepeatActive()) return;
    // A song the listener stopped stays stopped: its channel reporting "stopped" is not B.
    if (s.stopped != 0) return;
    // Playback has reached B when the last position reply is at or past it, or when the section
    // has ended and the channel reports stopped.
    bool reachedB = s.currentPosition >= s.repeatB;
    if (!reachedB) reachedB = channel::queryMode(ChannelNumber) == ModeStopped;
    if (!reachedB) return;
    s.currentPosition = s.repeatA;  // the next idle pass reads the new position
    {
        std::lock_guard<std::mutex> lock(sendMutex);
        sendHeld = false;
    }
    workerRefused.store(false);
    worker.join();  // it has ended: workerAlive was false
    workerAlive.store(true);
    workerStarted = true;
    worker.thread = std::thread(sectionWorker);
}

}  // namespace orlina
