// The facilities the player's logic reaches the outside world through. main() installs the
// Linux implementations; tests install doubles. The logic never knows which it got.
#pragma once

#include "platform/clock.h"
#include "platform/desktop_notifier.h"
#include "platform/instance_lock.h"
#include "platform/key_state.h"
#include "platform/media_control_bus.h"
#include "platform/media_device.h"
#include "platform/mixer.h"
#include "platform/output_devices.h"
#include "platform/movie_facility.h"
#include "platform/shell_folders.h"
#include "platform/song_tags.h"
#include "platform/sound_facility.h"
#include "platform/toolkit.h"

namespace orlina {

struct Platform {
    Toolkit* toolkit = nullptr;
    MediaDevice* device = nullptr;
    SoundFacility* sound = nullptr;
    MovieFacility* movie = nullptr;
    Mixer* mixer = nullptr;
    KeyState* keys = nullptr;
    InstanceLock* instance = nullptr;
    ShellFolders* shell = nullptr;
    Clock* clock = nullptr;
    MediaControlBus* bus = nullptr;  // null when the desktop offers no session bus
    TagReader* tags = nullptr;       // null: songs are known by their ID3v1 title and file name
    OutputDevices* outputs = nullptr;  // null: everything plays to the sound server's default sink
    DesktopNotifier* notifier = nullptr;  // null: song changes are not announced
};

void installPlatform(const Platform& facilities);
const Platform& platform();

// Short names for the logic.
inline Toolkit& toolkit() { return *platform().toolkit; }
inline MediaDevice& mediaDevice() { return *platform().device; }
inline SoundFacility& soundFacility() { return *platform().sound; }
inline MovieFacility& movieFacility() { return *platform().movie; }
inline Mixer& mixer() { return *platform().mixer; }
inline KeyState& keyState() { return *platform().keys; }
inline InstanceLock& instanceLock() { return *platform().instance; }
inline ShellFolders& shellFolders() { return *platform().shell; }
inline Clock& clock() { return *platform().clock; }
inline MediaControlBus* mediaControlBus() { return platform().bus; }
inline TagReader* tagReader() { return platform().tags; }
inline OutputDevices* outputDevices() { return platform().outputs; }
inline DesktopNotifier* desktopNotifier() { return platform().notifier; }

// Lives while the main loop is held by a wait for the user (`what`: "the About box", "a file
// dialog", "a message box"): the media controls keep answering what the player is, and refuse
// what it should do, naming the wait; files dropped onto a window are refused (see active()).
class HeldLoop {
public:
    explicit HeldLoop(const char* what) {
        ++depth_;
        if (MediaControlBus* bus = mediaControlBus()) bus->holdActions(what);
    }
    ~HeldLoop() {
        if (MediaControlBus* bus = mediaControlBus()) bus->releaseActions();
        --depth_;
    }
    HeldLoop(const HeldLoop&) = delete;
    HeldLoop& operator=(const HeldLoop&) = delete;

    // Whether a wait for the user holds the loop now.
    static bool active() { return depth_ > 0; }

private:
    inline static int depth_ = 0;  // main thread only
};

}  // namespace orlina
