/*
 * Prints one line to standard error on the first call, and nothing on later calls from any thread.
 */
#include <cstdio>
#include <mutex>

#include "platform/device/song_alias_device.h"

namespace orlina::device {

void silentSongsWarning() {
    static std::once_flag warned;
    std::call_once(warned,
                   [] { std::fprintf(stderr, "orlina: no PulseAudio server answered: songs play without sound\n"); });
}

}  // namespace orlina::device
