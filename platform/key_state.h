// The asynchronous state of the keyboard's media keys, by Windows virtual-key code.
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

class KeyState {
public:
    virtual ~KeyState() = default;
    // True when the key is down now or was pressed since the previous call for that key.
    virtual bool pressed(int virtualKey) = 0;
};

}  // namespace orlina
