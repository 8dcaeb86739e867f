#include "core/track_press_pairing.h"

namespace orlina {

namespace {

// How long after a press has been acted on its other half still counts as its echo. A daemon
// answers a key within milliseconds, and the loop takes the answer in the same pass or the next
// (an idle pass sleeps 100 ms). The price of a longer window: a call from elsewhere that comes
// this soon after a key press is taken for that press's echo.
constexpr int64_t EchoWindowMs = 500;

}  // namespace

bool TrackPressPairing::admit(PressSource source, TrackStep step, int64_t nowMs) {
    Halves& h = halves(step);
    if (source == PressSource::Key) {
        while (!h.callsMs.empty() && nowMs - h.callsMs.front() > EchoWindowMs) h.callsMs.pop_front();
        h.keyMs = nowMs;
        h.lastWasKey = true;
        if (h.callsMs.empty()) return true;
        h.callsMs.pop_front();  // the key half of a press that its call has already carried out
        return false;
    }
    if (h.keyMs && nowMs - *h.keyMs <= EchoWindowMs) return false;
    h.callsMs.push_back(nowMs);
    h.lastWasKey = false;
    return true;
}

void TrackPressPairing::actedOn(TrackStep step, int64_t nowMs) {
    Halves& h = halves(step);
    if (h.lastWasKey) {
        h.keyMs = nowMs;
    } else if (!h.callsMs.empty()) {
        h.callsMs.back() = nowMs;
    }
}

}  // namespace orlina
