// One press of a track key acts once, however it reaches the player.
//
// On most X11 desktops a media-key daemon grabs the Next and Previous keys and answers each press
// with the media controls' Next or Previous call, while the player still reads the key itself:
// the server's raw presses and its keymap take no notice of the grab. One press then arrives
// twice, a little apart, in either order. The pairing acts on the first half of a press and takes
// the other half, when it follows within a short time, as its echo:
// - a key press acts, unless it answers a call that acted moments before: pressing twice acts
//   twice, and a key held down acts in every pass, as it does without a daemon;
// - a call acts, unless a key press of the same step acted moments before: calls that come
//   without a key press (a panel, a remote control) act each time.
// The pairing knows nothing of keys, buses or clocks: the caller names the source and the time.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>

namespace orlina {

enum class TrackStep { Previous, Next };
enum class PressSource { Key, MediaControls };

class TrackPressPairing {
public:
    // True when this arrival is a press to act on; false when it is the echo of one that acted.
    bool admit(PressSource source, TrackStep step, int64_t nowMs);
    // The arrival of the step admitted last has been acted on: its echo is awaited from now on.
    // Opening the song holds the loop, for longer than a daemon takes to answer the key.
    void actedOn(TrackStep step, int64_t nowMs);

private:
    struct Halves {
        std::optional<int64_t> keyMs;  // the last key press: acted on, or answering a call
        std::deque<int64_t> callsMs;   // calls acted on that no key press has answered yet
        bool lastWasKey = false;
    };
    Halves& halves(TrackStep step) { return steps_[step == TrackStep::Next ? 1 : 0]; }
    std::array<Halves, 2> steps_;
};

}  // namespace orlina
