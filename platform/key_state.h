// The state of the keyboard's media keys, by Windows virtual-key code, polled by the main loop.
#pragma once

namespace orlina {

// The keyboard's media keys, by their Windows virtual-key codes.
enum MediaKey : int {
    VkVolumeMute = 173,
    VkVolumeDown = 174,
    VkVolumeUp = 175,
    VkMediaNextTrack = 176,
    VkMediaPrevTrack = 177,
};

// Contract: pressed and unclaimedPresses are mandatory and made on the main thread. Each call reports what happened
// to its key since the previous call for that key, so each key is asked through one of the two
// only. A code that is not one of the media keys above reads as not pressed.
class KeyState {
public:
    virtual ~KeyState() = default;
    // True when the key is down now or was pressed since the previous call for that key.
    virtual bool pressed(int virtualKey) = 0;
    // The presses of the key since the previous call for that key that are the player's to act
    // on: each press counts, however quickly it followed the one before, and a key held down
    // counts one press a call. A press that another program has taken for itself is left out:
    // a desktop's media-key daemon that grabs the key answers it with a call of the media
    // controls, which reaches the player on its own.
    virtual int unclaimedPresses(int virtualKey) = 0;

    // Optional. Whether the keys must be asked again soon: a key is held down (it acts at every
    // poll) or presses have come that were not asked for yet. False lets the loop wait for an
    // event when nothing else moves; a backend whose presses do not wake that wait (one that can
    // only be asked) keeps the default.
    virtual bool needsPolling() { return true; }
};

}  // namespace orlina
