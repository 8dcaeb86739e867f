// The program's entry: picks the Linux implementations of the platform and runs the player.
#include <malloc.h>

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/player.h"
#include "assets/skin_data.h"
#include "platform/fltk/fltk_toolkit.h"
#include "platform/device/routing_media_device.h"
#include "platform/mpv/mpv_audio_device.h"
#include "platform/mpv/mpv_library.h"
#include "platform/mpv/mpv_media_device.h"
#include "platform/mpv/mpv_movie_facility.h"
#include "platform/platform.h"
#include "platform/pulse/pulse_mixer.h"
#include "platform/pulse/pulse_output_devices.h"
#include "platform/pulse/pulse_sound_facility.h"
#include "platform/song_engine/song_engine_device.h"
#include "platform/song_engine/song_sniffer.h"
#include "platform/taglib/background_tag_reader.h"
#include "platform/dbus/sdbus_media_control_bus.h"
#include "platform/linux/system_clock.h"
#include "platform/linux/trace.h"
#include "platform/linux/unix_instance_lock.h"
#include "platform/linux/x11_key_state.h"
#include "platform/linux/xdg_shell_folders.h"
#include "settings/settings_file.h"

// Last: Xlib defines Status and other short words as macros.
#include <X11/Xlib.h>

namespace {

int displayLost(Display*) {
    std::fputs("orlina-player: the connection to the X display was lost; the player ends.\n", stderr);
    std::fflush(stderr);
    _Exit(1);
}

orlina::TraceLog* settingsTrace = nullptr;

void traceSettingsWritten() { settingsTrace->line("settings written"); }

bool displayAvailable() {
    Display* probe = XOpenDisplay(nullptr);
    if (!probe) return false;
    XCloseDisplay(probe);
    return true;
}

// A FLAC file plays on the sound facility and MP3, WAVE, AIFF and Ogg songs on the song engine;
// any other file on the command line (WMA, a movie) is one for libmpv.
bool needsMpv(const char* file) {
    size_t length = std::strlen(file);
    if (length == 0 || (length >= 5 && strcasecmp(file + length - 5, ".flac") == 0)) return false;
    return !orlina::song_engine::songEngineTakes(file);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace orlina;
    // The song device starts a new set of libmpv threads for every song. glibc would give them
    // arenas of their own, up to eight per core, each keeping the memory it once held: the
    // player grew by 20 MB over its first hundred songs. Two arenas keep it flat (and 40 MB
    // smaller). Set before any thread starts.
    mallopt(M_ARENA_MAX, 2);
    if (!displayAvailable()) {
        std::fprintf(stderr, "orlina-player: cannot open the X display%s%s: start the player in a graphical session.\n",
                     std::getenv("DISPLAY") ? " " : " (DISPLAY is not set)",
                     std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        return 1;
    }
    XSetIOErrorHandler(displayLost);

    // Declared first, so let go of last: a newer instance that waits for this one to end starts
    // only once the devices are released.
    UnixInstanceLock instance;
    // These start threads of their own. A thread cannot start while libmpv's load holds the
    // dynamic linker's lock, so they come before it, and the window, skin and settings are then
    // built while it loads instead of waiting for it.
    // One connection to the sound server for the mixer, the FLAC sounds, the songs and the choice
    // of output; its thread stops before they go. libmpv's players open their sound where the
    // others play.
    // While nothing moves the main loop sleeps in the toolkit's wait: the threads that bring it
    // something to do (the sound server's, a song's decoder, the media controls', the tag
    // reader) wake it. The wake may come before the toolkit exists, or after.
    const auto wakeLoop = &FltkToolkit::wakeFromAnyThread;
    PulseConnection pulse("Orlina Player");
    PulseSoundFacility sound(pulse);
    PulseMixer mixer(pulse, wakeLoop);
    SongEngineDevice engine(pulse, wakeLoop);
    PulseOutputDevices outputs(pulse);
    PulseConnection::ThreadStopper stopPulse(pulse);
    setMpvPlaybackSink([&pulse] { return pulse.playbackSink(); });
    std::string busError;
    std::unique_ptr<SdbusMediaControlBus> bus = SdbusMediaControlBus::connect(busError);
    if (bus) bus->onRequest(wakeLoop);
    // libmpv and its libraries take longer to load than the window, skin and settings take to
    // build: with a song to play they load meanwhile; without one, at the first song or movie.
    if (argc > 1 && needsMpv(argv[1])) mpv_library::startLoading();
    FltkToolkit fltk;
    fltk.setDoubleSizeImages([](const unsigned char* data, size_t) {
        const SkinImageData large = embeddedDoubleSizeSkinImage(data);
        return std::pair{large.data, large.size};
    });
    MpvMediaDevice mpvDevice;
    RoutingMediaDevice device(engine, mpvDevice, song_engine::songEngineTakes);
    MpvMovieFacility movie;
    X11KeyState keys;
    fltk.watchDescriptor(keys.connectionDescriptor(), [&keys] { keys.takeArrived(); });
    XdgShellFolders shell;
    SystemClock clock;
    BackgroundTagReader tags{CoverArtFolder(CoverArtFolder::defaultCacheFolder()), wakeLoop};

    Platform facilities{&fltk, &device, &sound, &movie, &mixer, &keys, &instance, &shell, &clock};
    facilities.tags = &tags;
    facilities.outputs = &outputs;
    if (bus) {
        facilities.bus = bus.get();
        facilities.notifier = bus.get();
    } else {
        std::fprintf(stderr, "orlina-player: %s; the player runs without the desktop's media controls.\n",
                     busError.c_str());
    }
    std::unique_ptr<TraceLog> trace = TraceLog::fromEnvironment();
    std::unique_ptr<Toolkit> tracedToolkit;
    std::unique_ptr<TracingMediaDevice> tracedDevice;
    if (trace) {
        tracedToolkit = makeTracingToolkit(fltk, *trace);
        tracedDevice = std::make_unique<TracingMediaDevice>(device, *trace);
        facilities.toolkit = tracedToolkit.get();
        facilities.device = tracedDevice.get();
        settingsTrace = trace.get();
        setSettingsWrittenObserver(traceSettingsWritten);
        sound.observeNext([log = trace.get()](const std::string& path, PulseSoundFacility::NextOutcome outcome,
                                              const std::string& detail) {
            const std::string head = "sound next \"" + traceText(path) + "\" ";
            switch (outcome) {
                case PulseSoundFacility::NextOutcome::Decoded: log->line(head + "decoded"); break;
                case PulseSoundFacility::NextOutcome::OtherFormat: log->line(head + "skipped: " + detail); break;
                case PulseSoundFacility::NextOutcome::Failed: log->line(head + "not decoded: " + traceText(detail)); break;
            }
        });
    }
    installPlatform(facilities);
    fltk.watchInstance(&instance);

    return runPlayer(argc > 1 ? argv[1] : "");
}
